/*
 * Checks the text format of models and the container entries that hold it. Values are written and
 * read back for equality, malformed texts have to end in an error, and entries are tested for
 * their frame and their names. readSample is the reader shared by the malformed texts and the
 * frame cases.
 */
#include "storage/ZipExtStream.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

TEST(ModelFormat, ValuesComeBackExactlyFromBehindARecordThatIsSkipped)
{
    using Limits = std::numeric_limits<double>;
    // Limits of the number types, and strings with quotes, braces, a line break and a # that a
    // reader could take for syntax.
    const std::tuple values{true,
                            INT64_MIN,
                            UINT64_MAX,
                            0.1f,
                            Vec3d<double>(512345.678901234, 5432109.876543211, Limits::denorm_min()),
                            std::vector<double>{Limits::infinity(), -Limits::infinity(), Limits::max()},
                            Mat4d<double>::rotation({1, 2, 3}, 1),
                            Rgb8{0, 128, 255},
                            std::vector<String>{"", "a \"b\" \\ }\n#1: {", L"\u00e4\u20ac\U0001F600"},
                            Uuid::generate()};
    // The explicit length keeps the zero byte and the brace after it; without it the string would
    // end after three characters.
    const std::string raw("} \"\0{", 5);

    WriteContextBase writing;
    ModelOutFormat out(writing);
    const auto writeAll = [&] {
        std::apply([&](auto&... each) { out.writeValue("Values", each...); }, values);
        // NaN is written apart from the tuple because it doesn't equal itself, which would make
        // the comparison of the tuples fail.
        out.writeValue("Raw", Limits::quiet_NaN()).writeBytes(std::as_bytes(std::span(raw)));
    };
    out.writeBlock("Strange", writeAll);
    out.writeBlock("Known", writeAll);

    ReadContextBase reading;
    ModelInFormat in(out.text(), reading);
    std::remove_const_t<decltype(values)> copy;
    const Result result = in.readRecords([&](std::string_view keyword) {
        // The block is left unread here, so readRecords has to find its end by itself, past the
        // braces and quotes within its strings and bytes.
        if (keyword != "Known")
            return Result::UnknownKeyword;
        return in.readBlock([&] {
            EXPECT_TRUE(in.accept("Values"));
            std::apply([&](auto&... each) { in.read(each...); }, copy);
            EXPECT_TRUE(in.accept("Raw") && std::isnan(in.get<double>()));
            EXPECT_TRUE(std::ranges::equal(in.readBytes(), std::as_bytes(std::span(raw))));
            return Result::Ok;
        });
    });
    // The unknown record doesn't stop the reading, but its result outlasts the Ok of the record
    // after it.
    EXPECT_EQ(result, Result::UnknownKeyword);
    EXPECT_TRUE(copy == values);
    EXPECT_TRUE(in.atEnd());
}

// Calls itself for each nested Block. The value of a List is dropped and Ok returned even if it
// was malformed, so the error has to reach the caller through the stream's own state.
Result readSample(ModelInFormat& in)
{
    return in.readRecords([&](std::string_view keyword) {
        if (keyword == "Block")
            return in.readBlock([&] { return readSample(in); });
        if (keyword == "List")
            in.get<std::vector<Rgb8>>();
        return Result::Ok;
    });
}

TEST(ModelFormat, MalformedTextIsAnError)
{
    // The braces balance, so the depth alone makes this an error; without a limit, readSample
    // would recurse 100,000 levels deep.
    std::string abyss;
    for (int i = 0; i < 100'000; ++i)
        abyss += "Block {";
    abyss.append(100'000, '}');

    // Among these are counts larger than the data or negative, a colour channel of 256 where 255
    // is the most, a byte length beyond the end of the text, and unclosed quotes and braces.
    for (std::string_view text :
         {"List 999999999999999 1 2 3", "List -1", "List 1 1 2 256", "List 1 1 2 Next", "List 1 1 2 3x", "Other \"open",
          "Other \"open\\", "Other #99999999999:abc", "Other #:", "Other { {}", "Block {", "Block 1", abyss.c_str()}) {
        ReadContextBase context;
        ModelInFormat in(text, context);
        EXPECT_EQ(readSample(in), Result::StreamError) << text.substr(0, 40);
    }
}

TEST(ZipExtStream, ChecksTheFrameOfAnEntry)
{
    // Of the three version numbers, a higher last one is still read (1 0 9), while a higher middle
    // one (1 1 0) counts as newer.
    const std::pair<const char*, Result> cases[] = {
        {"Yxmod \"h\" 1 Version 1 0 9 Start { } End\n", Result::Ok},
        {"Yxmod \"other\" 1 Version 1 0 0 Start { } End", Result::WrongFormat},
        {"Yxmod \"h\" 1 Version 1 0 0 End", Result::WrongFormat},
        {"Yxmod \"h\" 1 Version 1 1 0 Start { } End", Result::NewerFile},
        {"Yxmod \"h\" 2 Version 1 0 0 Start { } End", Result::NewerFile},
        {"Yxmod \"h\" 1 Version 1 0 0 Start { }", Result::StreamError},
        {"Yxmod \"h\" 1 Version 1 0 0 Start { } End More", Result::TrailingData}};
    TempFolder folder;
    for (const auto& [text, expected] : cases) {
        StgFile container;
        container.setElement("entry", text);
        ASSERT_EQ(container.save(folder / "file"), Result::Ok);
        ReadContextBase context;
        EXPECT_EQ(ZipExtIStream(folder / "file", "entry").read("h", context, readSample), expected) << text;
        EXPECT_EQ(ZipExtIStream(folder / "file", "absent").read("h", context, readSample), Result::CannotOpen);
    }
}

TEST(ZipExtStream, AddsEntriesWhoseNamesAreNeverPaths)
{
    TempFolder folder;
    const String names[] = {"../escaped", (folder / "absolute").string(), "folder/", L"\u00e4\\b"};
    WriteContextBase writing;
    for (const String& name : names) {
        const auto writeName = [&](ModelOutFormat& out) { return out.writeValue("Name", name).status(); };
        // Each entry is written by a stream of its own into the same file, so a later one has to
        // keep those before it; reading starts only once all are written.
        EXPECT_EQ(ZipExtOStream(folder / "file", name).write("h", writing, writeName), Result::Ok);
    }
    ReadContextBase reading;
    for (const String& name : names) {
        const auto readName = [&](ModelInFormat& in) {
            // Each entry holds its own name, which shows that no two were mixed up.
            return in.accept("Name") && in.get<String>() == name ? Result::Ok : Result::Failed;
        };
        EXPECT_EQ(ZipExtIStream(folder / "file", name).read("h", reading, readName), Result::Ok) << name;
    }
    EXPECT_EQ(folder.numFiles(), 1u);
}

} // namespace
} // namespace Yx
