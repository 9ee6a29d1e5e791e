/*
 * Guards the compared views and the last placement with one mutex, and hands out copies, so
 * callers work on them without the lock.
 */
#include "model/CorrSplitview.h"

namespace Yx {

std::vector<SmartPtr<BaseViewer>> CorrSplitviewManager::getRelevantViews() const
{
    const std::scoped_lock lock(m_mutex);
    return m_views;
}

void CorrSplitviewManager::setRelevantViews(std::vector<SmartPtr<BaseViewer>> views)
{
    const std::scoped_lock lock(m_mutex);
    // The old views leave with the parameter, which outlives the lock, so releasing them does not
    // happen under the mutex.
    m_views.swap(views);
}

bool CorrSplitviewManager::isRelevantView(const BaseViewer* viewer) const
{
    const std::scoped_lock lock(m_mutex);
    return viewer && std::ranges::find(m_views, viewer, &SmartPtr<BaseViewer>::get) != m_views.end();
}

Mat4d<double> CorrSplitviewManager::getLastTrafoLocToRef() const
{
    const std::scoped_lock lock(m_mutex);
    return m_locToRef;
}

void CorrSplitviewManager::setLastTrafoLocToRef(const Mat4d<double>& trafo)
{
    const std::scoped_lock lock(m_mutex);
    m_locToRef = trafo;
}

} // namespace Yx
