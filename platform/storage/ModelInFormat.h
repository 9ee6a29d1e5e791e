#pragma once

#include "base/Result.h"
#include "storage/DataFormat.h"

#include <span>
#include <utility>

namespace Yx {

class ReadContextBase;

/// Reads keyword-block text (docs/model-file.md), which must outlive it. The first malformed or missing value makes
/// `status` StreamError for good: from then on values stay as they are, counts are 0 and every block is at its end.
/// A reader therefore checks nothing itself, and what it leaves unread of a record or block is skipped.
///
///     return in.readRecords([&](std::string_view keyword) {
///         if (keyword == "Param")
///             return in.read(meshType, box.min);
///         if (keyword == "VertexBuffer")
///             return in.readBlock([&] { return in.read(vertices); });
///         return Result::UnknownKeyword;
///     });
class ModelInFormat {
public:
    ModelInFormat(std::string_view text, ReadContextBase& context) : m_rest(text), m_context(context) {}

    ReadContextBase& context() const { return m_context; }
    Result status() const { return m_status; }
    /// True when only white space is left.
    bool atEnd();
    /// True when a value comes next: neither a keyword nor a block nor the end of one.
    bool atValue();

    /// The keyword that comes next, which is not consumed. Empty at the end of a block.
    std::string_view getKeyword();
    /// Skips the record that comes next.
    void nextKeyword();
    /// Consumes the keyword if it comes next, so that its values can be read.
    bool accept(std::string_view keyword);
    /// Skips the records that come next for as long as they have this outdated keyword.
    void skipLeading(std::string_view keyword);

    /// Calls `Result readRecord(keyword)` for each record up to the end of the block or the first severe result.
    Result readRecords(const auto& readRecord)
    {
        Result result = Result::Ok;
        for (skipRestOfRecord(); !isSevere(result); skipRestOfRecord()) {
            const std::string_view keyword = getKeyword();
            if (!accept(keyword))
                break;
            result = mergeResults(result, readRecord(keyword));
        }
        return mergeResults(m_status, result);
    }

    /// Calls `Result readContents()` inside the block of the current record.
    Result readBlock(const auto& readContents)
    {
        if (!enterBlock())
            return m_status;
        const Result result = readContents();
        leaveBlock();
        return mergeResults(m_status, result);
    }

    Result read(auto&... values) { return (*this >> ... >> values).status(); }
    template <class T>
    T get()
    {
        T value{};
        *this >> value;
        return value;
    }

    /// An enumeration gets any number that fits it; the caller checks the range.
    template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T> ModelInFormat& operator>>(T& value)
    {
        using Wide = std::conditional_t<std::is_unsigned_v<T>, uint64_t, int64_t>;
        if (Wide number{}; readNumber(number) && require(Wide(T(number)) == number))
            value = T(number);
        return *this;
    }
    ModelInFormat& operator>>(std::floating_point auto& value)
    {
        readNumber(value);
        return *this;
    }
    ModelInFormat& operator>>(String& text);
    ModelInFormat& operator>>(Uuid& uuid);
    template <CompoundValue T>
    ModelInFormat& operator>>(T& value)
    {
        std::apply([&](auto&... members) { read(members...); }, DataFormat<T>::tie(value));
        return *this;
    }
    template <class T>
    ModelInFormat& operator>>(std::vector<T>& list)
    {
        list.clear();
        for (size_t left = readCount(); left > 0 && m_status == Result::Ok; --left)
            list.push_back(get<T>());
        return *this;
    }

    /// The count of a list, which is an error unless the text that is left could hold that many values.
    size_t readCount();
    /// What `writeBytes` wrote, as a view into the text.
    std::span<const std::byte> readBytes();
    /// Bytes straight from the text, with no framing. It is an error when fewer are left.
    std::span<const std::byte> readRaw(size_t count);

private:
    template <class T>
    bool readNumber(T& value);
    bool require(bool condition);
    char peek();
    std::string_view peekWord();
    std::string readQuoted();
    void skipItem();
    void skipRestOfRecord();
    void skipPastEndOfBlock();
    bool enterBlock();
    void leaveBlock();

    std::string_view m_rest;
    ReadContextBase& m_context;
    int m_depth = 0;
    Result m_status = Result::Ok;
};

} // namespace Yx
