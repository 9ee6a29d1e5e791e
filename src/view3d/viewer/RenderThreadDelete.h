#pragma once

#include "view3d/viewer/OglViewer.h"

#include <thread>

namespace Yx3d {

/// The deleter of a GL object that belongs to a view's render thread: there it deletes at once, on any other thread it
/// hands the object to the render thread's queue. Any thread.
class RenderThreadDelete {
public:
    explicit RenderThreadDelete(SmartPtr<OglViewer> view = nullptr) : m_view(std::move(view)) {}

    template <class T>
    void operator()(T* object) const
    {
        if (!object)
            return;
        if (!m_view || std::this_thread::get_id() == m_view->getRenderThreadId()) {
            delete object;
            return;
        }
        m_view->queueCallableAsync({[object] { delete object; }});
    }

    const SmartPtr<OglViewer>& getView() const { return m_view; }

private:
    SmartPtr<OglViewer> m_view;
};

} // namespace Yx3d
