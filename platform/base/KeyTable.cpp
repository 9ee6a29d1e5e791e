/*
 * Keeps two maps in step, one from the lower-cased key to its token, one from the token to the key
 * as spelled.
 */
#include "base/KeyTable.h"

namespace Yx {

KeyTable::KeyTable(std::initializer_list<KeyTableEntry> entries)
{
    for (const auto& [token, key] : entries)
        addEntry(token, key);
}

void KeyTable::addEntry(Token token, const String& key)
{
    // `emplace` leaves an existing entry alone, so a key that is added twice keeps its first
    // token.
    m_tokens.emplace(key.toLower(), token);
    m_keys.emplace(token, key);
}

Token KeyTable::keyToToken(const String& key) const
{
    const auto entry = m_tokens.find(key.toLower());
    return entry == m_tokens.end() ? NoToken : entry->second;
}

const String& KeyTable::tokenToKey(Token token) const
{
    const auto entry = m_keys.find(token);
    return entry == m_keys.end() ? String::EMPTY : entry->second;
}

} // namespace Yx
