#pragma once

#include "base/String.h"

#include <utility>
#include <vector>

/// Usage records.
namespace Jotter {
using Kw_1_1::String;

/// Named values in the order they were added; `Yx::Models::logCustomizedMsgOnline` writes them.
class Message {
public:
    Message& add(String key, String value)
    {
        m_pairs.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    const std::vector<std::pair<String, String>>& pairs() const { return m_pairs; }

private:
    std::vector<std::pair<String, String>> m_pairs;
};

} // namespace Jotter
