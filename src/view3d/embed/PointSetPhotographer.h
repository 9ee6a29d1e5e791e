/*
 * Declares a photographer that works through the IPhotographer interface, with the work of init
 * and grabImage split among private steps. Images and log text come back through reference
 * parameters, and the Result tells whether there is one to use. The view and the render blocker
 * are members, so they persist from one call to the next.
 */
#pragma once

#include "model/IPhotographer.h"
#include "view3d/Yx3d.h"

#include <memory>

namespace Yx {
class Image;
}

namespace Yx3d {

class BlockRender;
class ModelView;

/// Photographs the current model's scans in an off-screen view of its own. UI thread, without any lock.
class PointSetPhotographer : public Yx::IPhotographer {
    KW_CLASS(PointSetPhotographer, Yx::IPhotographer)
public:
    PointSetPhotographer();

    /// Result::ContextFailed when no view can be opened.
    Result init(const SmartPtr<Yx::Object>& object, const Settings& settings) override;
    void destroy() override;
    void setCameraOrthoView(OrthogonalViewPoint viewPoint) override;
    Result grabImage(SmartPtr<Yx::OverviewMapImage>& image, String& log, const Shot& shot) override;
    Result createEmptyImage(SmartPtr<Yx::OverviewMapImage>& image, String& log, Vec2i size,
                            const Yx::Box& box) override;

protected:
    ~PointSetPhotographer() override;

private:
    void setUpRendering(const Settings& settings);
    void chooseContent(Yx::Object& object, const Settings& settings);
    void logSettings(Yx::Object& object, const Settings& settings) const;
    void frameBox(const Shot& shot);
    SmartPtr<Yx::Image> expose(String& log, const Shot& shot, Vec2i outerSize);
    Result develop(const Yx::Image& frame, SmartPtr<Yx::OverviewMapImage>& image, String& log, const Shot& shot);

    SmartPtr<ModelView> m_view;
    // BlockRender is only forward-declared here, so the constructor and destructor must be defined
    // where it is complete. Declared after m_view, this member is destroyed before it.
    std::unique_ptr<BlockRender> m_renderBlocker;
    bool m_compassWasVisible = true;
    bool m_gridWasVisible = false;
};

} // namespace Yx3d
