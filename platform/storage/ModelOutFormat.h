#pragma once

#include "base/Result.h"
#include "storage/DataFormat.h"

#include <span>

namespace Yx {

class WriteContextBase;

/// Writes keyword-block text (docs/model-file.md): records of a keyword, values and perhaps a block.
/// Numbers read back exactly. A keyword starts with a letter or '_' and has no blanks.
///
///     out.writeValue("Param", meshType, box.min);
///     return out.writeBlock("VertexBuffer", [&] { out << vertices; });
class ModelOutFormat {
public:
    explicit ModelOutFormat(WriteContextBase& context) : m_context(context) {}

    WriteContextBase& context() const { return m_context; }
    const std::string& text() const { return m_text; }
    /// OutOfRange once blocks were nested too deeply to be read back.
    Result status() const { return m_status; }

    /// Starts a record. More values, or a block, may follow.
    ModelOutFormat& writeValue(std::string_view keyword, const auto&... values)
    {
        startLine(keyword);
        return (*this << ... << values);
    }

    /// Gives the record just started a block. `writeContents` may return a Result.
    Result writeBlock(const auto& writeContents)
    {
        if (!startBlock())
            return m_status;
        Result result = Result::Ok;
        if constexpr (std::is_void_v<decltype(writeContents())>)
            writeContents();
        else
            result = writeContents();
        endBlock();
        return mergeResults(m_status, result);
    }
    Result writeBlock(std::string_view keyword, const auto& writeContents)
    {
        return writeValue(keyword).writeBlock(writeContents);
    }

    template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T> ModelOutFormat& operator<<(T value)
    {
        return std::is_unsigned_v<T> ? writeNumber(uint64_t(value)) : writeNumber(int64_t(value));
    }
    ModelOutFormat& operator<<(std::floating_point auto value) { return writeNumber(value); }
    ModelOutFormat& operator<<(const String& text);
    ModelOutFormat& operator<<(const Uuid& uuid) { return *this << uuid.toString(); }
    template <CompoundValue T>
    ModelOutFormat& operator<<(const T& value)
    {
        std::apply([&](const auto&... members) { (*this << ... << members); }, DataFormat<T>::tie(value));
        return *this;
    }

    /// A list is its count and then its elements.
    template <class T>
    ModelOutFormat& operator<<(std::span<T> list)
    {
        return writeList(list);
    }
    template <class T>
    ModelOutFormat& operator<<(const std::vector<T>& list)
    {
        return writeList(list);
    }

    /// One value that holds the bytes as they are.
    ModelOutFormat& writeBytes(std::span<const std::byte> bytes);

private:
    template <class T>
    ModelOutFormat& writeNumber(T value);
    ModelOutFormat& writeList(const auto& list)
    {
        *this << list.size();
        for (const auto& element : list)
            *this << element;
        return *this;
    }
    void startLine(std::string_view text);
    bool startBlock();
    void endBlock();

    WriteContextBase& m_context;
    std::string m_text;
    int m_depth = 0;
    Result m_status = Result::Ok;
};

} // namespace Yx
