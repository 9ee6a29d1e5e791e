#pragma once

#include "base/String.h"

#include <cstdint>
#include <initializer_list>
#include <map>

namespace Yx {

/// The number of an attribute, a field or a key.
using Token = uint32_t;
inline constexpr Token NoToken = 0xFFFFFFFF;

struct KeyTableEntry {
    Token token;
    const char* key;
};

/// Maps tokens to keys and back. Look-up ignores case.
class KeyTable {
public:
    KeyTable(std::initializer_list<KeyTableEntry> entries = {});

    /// A token may have several keys; the first is the one that is written.
    void addEntry(Token token, const String& key);
    /// NoToken for an unknown key.
    Token keyToToken(const String& key) const;
    /// Empty for an unknown token.
    const String& tokenToKey(Token token) const;

private:
    std::map<String, Token> m_tokens;
    std::map<Token, String> m_keys;
};

} // namespace Yx
