#pragma once

#include "base/String.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace Kw_1_1 {

/// What is compiled into the program: resources by name and the string table by number.
/// Filled while the libraries load; read on any thread afterwards.
class Module {
public:
    /// Empty when there is no such resource.
    static std::span<const std::byte> loadResource(std::string_view name);
    /// A text resource, such as a shader; empty when there is none.
    static std::string_view loadStringResource(std::string_view name);
    /// An entry of the string table; empty when there is none.
    static String loadString(int id);

    /// The file that the code at `address` was loaded from.
    static std::filesystem::path fileOf(const void* address);

    struct Resource {
        Resource(std::string_view name, const char* begin, const char* end);
    };
    struct StringTable {
        StringTable(std::initializer_list<std::pair<int, const char*>> entries);
        explicit StringTable(std::span<const std::pair<int, const char*>> entries);
    };
};

} // namespace Kw_1_1

/// Used by the sources that yx_embed_resources generates.
#define KW_EMBED_RESOURCE(name, path)                                                                                  \
    asm(".pushsection .rodata\n" #name "_begin: .incbin \"" path "\"\n" #name "_end: .byte 0\n.popsection");           \
    extern "C" [[gnu::visibility("hidden")]] const char name##_begin[], name##_end[];                                  \
    static const ::Kw_1_1::Module::Resource name##_resource(#name, name##_begin, name##_end);
