#pragma once

#include "Renderer3D/iRenderedView.h"

namespace Yx3d {

/// The view that a camera serves, as its flights, its fits and the navigation ask of it: the scene that holds the
/// camera (`getSceneRoot`, null before the view has one), what the view shows of the model (`inqViewObject`), and
/// frames. It is the view that the renderer draws for, too; OglViewer is that view. Each call answers on the thread
/// that asks, as the view's own function of that name does.
class CameraView : public iRenderedView {
    KW_CLASS(CameraView, iRenderedView)
public:
    /// Starts the picture over. Without `force`, only carries out an update that was held back.
    virtual void update(bool force) = 0;

    /// Keeps the view from refining its picture for a scope, so that the frames of a flight follow each other
    /// without waiting for finer ones. Null holds back nothing.
    class NoRefinement {
    public:
        explicit NoRefinement(SmartPtr<CameraView> view) : m_view(std::move(view))
        {
            if (m_view)
                m_view->suspendRefinement();
        }
        NoRefinement(const NoRefinement&) = delete;
        ~NoRefinement()
        {
            if (m_view)
                m_view->resumeRefinement();
        }

    private:
        SmartPtr<CameraView> m_view;
    };

protected:
    /// A suspension lasts until as many resumptions have followed.
    virtual void suspendRefinement() = 0;
    virtual void resumeRefinement() = 0;
};

} // namespace Yx3d
