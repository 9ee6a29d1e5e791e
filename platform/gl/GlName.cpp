/*
 * Hands the deletion of GL objects to GlContext, as a destructor may run on a thread without a
 * context, and finds an unshared object's entry by context id.
 */
#include "gl/GlName.h"

#include "gl/Exception.h"
#include "gl/GlContext.h"

#include <algorithm>

namespace Tgx {

using Yx::GlContext;

SharedName::~SharedName()
{
    if (m_name)
        GlContext::deleteShared(std::bind(m_deleter, m_name));
}

PerContextName::~PerContextName()
{
    for (const Entry& entry : m_entries)
        if (entry.name)
            GlContext::deleteIn(entry.context, std::bind(m_deleter, entry.name));
}

PerContextName::Entry& PerContextName::current()
{
    const GlContext* context = GlContext::current();
    if (!context)
        throw Exception("The thread has no GL context.");
    std::scoped_lock lock(m_mutex);
    // List elements stay in place, so the returned reference outlives the lock and later
    // additions.
    const auto found = std::ranges::find(m_entries, context->getId(), &Entry::context);
    return found != m_entries.end() ? *found : m_entries.emplace_back(Entry{.context = context->getId()});
}

void PerContextName::invalidate()
{
    std::scoped_lock lock(m_mutex);
    for (Entry& entry : m_entries)
        entry.configured = 0;
}

} // namespace Tgx
