#include "Readers.h"
#include "model/DataManager.h"
#include "points/scan/ScanImport.h"
#include "support/ViewFixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace Yx3d {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

/// A reader that a newcomer adds: a row in the data manager and nothing else. Its extension is one that no real
/// reader takes, so that a real reader added beside it meets no clash.
class StandInReader : public Yx::DataHandler {
public:
    static constexpr const char* Extension = "yx3d-stand-in";

    StandInReader() : DataHandler("stand-in", {Extension}) {}
    SmartPtr<DataHandler> duplicate() const override { return make<StandInReader>(); }
    Result load(const String&) override { return Result::Ok; }
    Result addToTree(Yx::RootObject&, SmartPtr<Yx::Object>&) override { return Result::Ok; }
};

std::string upper(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

/// Every extension that the host should open, with the kind it makes of it, as the readers register them.
std::vector<std::pair<std::string, Host::FileKind>> registeredExtensions()
{
    std::vector<std::pair<std::string, Host::FileKind>> all;
    for (const std::string& extension : Yx::scanFileExtensions())
        all.emplace_back(extension, Host::FileKind::Scan);
    for (const String& extension : Yx::DataManager::the().extensions())
        all.emplace_back("." + extension.utf8(), Host::FileKind::Mesh);
    all.emplace_back(".Yxmod", Host::FileKind::Model);
    return all;
}

/// Whether the text names each extension, in the order given.
testing::AssertionResult namesInOrder(const std::string& text,
                                      const std::vector<std::pair<std::string, Host::FileKind>>& extensions)
{
    size_t from = 0;
    for (const auto& [extension, kind] : extensions) {
        const size_t at = text.find(extension, from);
        if (at == std::string::npos)
            return testing::AssertionFailure() << '"' << text << "\" lacks " << extension << " after place " << from;
        from = at + extension.size();
    }
    return testing::AssertionSuccess();
}

using HostReaders = ModelTest;

TEST_F(HostReaders, TheHostOpensNamesAndOffersWhatTheRegisteredReadersTake)
{
    const auto expectAll = [](std::string_view when) {
        const auto extensions = registeredExtensions();
        for (const auto& [extension, kind] : extensions) {
            EXPECT_EQ(Host::kindOf("a/name" + extension), kind) << extension << ' ' << when;
            EXPECT_EQ(Host::kindOf("a/NAME" + upper(extension)), kind) << extension << ' ' << when;
        }
        EXPECT_TRUE(namesInOrder(Host::readableExtensions(), extensions)) << when;
        EXPECT_THAT(Host::readableExtensions(), EndsWith(" and .Yxmod")) << when;
        EXPECT_TRUE(namesInOrder(Host::readablePatterns(), extensions)) << when;
    };
    // The whole name decides: ".gz" alone is no mesh, though ".wrl.gz" is.
    EXPECT_EQ(Host::kindOf("a/B.WRL.GZ"), Host::FileKind::Mesh);
    EXPECT_EQ(Host::kindOf("b.gz"), Host::FileKind::Unknown);
    EXPECT_EQ(Host::kindOf(std::string("x.") + StandInReader::Extension), Host::FileKind::Unknown);
    expectAll("before the stand-in");

    const auto reader = make<StandInReader>();
    Yx::DataManager::the().registerHandler(reader);
    const std::string added = std::string(".") + StandInReader::Extension;
    EXPECT_EQ(Host::kindOf("x" + added), Host::FileKind::Mesh);
    EXPECT_THAT(Host::readableExtensions(), HasSubstr(added + " and .Yxmod"));
    EXPECT_THAT(Host::readablePatterns(), HasSubstr(" *" + added + " *.Yxmod"));
    expectAll("with the stand-in");
    Yx::DataManager::the().unregisterHandler(reader);
    EXPECT_EQ(Host::kindOf("x" + added), Host::FileKind::Unknown);
}

} // namespace
} // namespace Yx3d
