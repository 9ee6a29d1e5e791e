#pragma once

#include <cstdint>
#include <list>
#include <mutex>

namespace Tgx {

/// Owns the name of an object that all contexts share. May be destroyed on any thread.
class SharedName {
public:
    using Deleter = void (*)(unsigned name);

    SharedName(unsigned name, Deleter deleter) : m_name(name), m_deleter(deleter) {}
    SharedName(const SharedName&) = delete;
    ~SharedName();

    operator unsigned() const { return m_name; }

private:
    const unsigned m_name;
    const Deleter m_deleter;
};

/// Owns an object that contexts cannot share, a vertex array or a framebuffer, once for each context that uses it.
class PerContextName {
public:
    struct Entry {
        uint64_t context = 0;
        unsigned name = 0;       ///< 0 until the owner has made the object in this context.
        uint64_t configured = 0; ///< For the owner: what it has set the object up for.
    };

    explicit PerContextName(SharedName::Deleter deleter) : m_deleter(deleter) {}
    ~PerContextName();

    /// The entry of the calling thread's context, which only that thread touches.
    Entry& current();
    /// Sets `configured` to 0 for all contexts.
    void invalidate();

private:
    const SharedName::Deleter m_deleter;
    std::mutex m_mutex;
    std::list<Entry> m_entries;
};

} // namespace Tgx
