#pragma once

#include "view3d/interaction/ManipulatingHandler.h"

namespace Yx {
class PtSetObject;
}

namespace Yx3d {

class DepthBufferSelector;

/// The one click of the documentation tool: a new documentation object where the click was, in a 3D view, in the
/// quick view of a scan or in the picture of a scan. It is selected alone, its dialog is asked for, and the tool ends.
/// A click that finds no place creates nothing and leaves the tool waiting.
class CreateDocumentationObjectBehaviour : public ManipulatingHandlerBehaviour {
public:
    /// Where a click went.
    struct DocumentationPick {
        Vec2i pixel;         ///< The scan's column and row, in a view of a scan; else (0, 0).
        Vec3d<double> point; ///< Global; zero when nothing was there.
        bool found = true;   ///< False only when the quick view found no scan point.
    };

    explicit CreateDocumentationObjectBehaviour(ManipulatingHandler& handler);
    ~CreateDocumentationObjectBehaviour() override;

    void setOglViewer(OglViewer* viewer) override;
    /// Escape ends the tool.
    bool processKeyUp(unsigned key) override;
    String prompt() const override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned, Vec2i&, Vec2i) override {}
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Document; }
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::Document; }
    Yx::CursorShape getCursorShapeRLDown() const override { return Yx::CursorId::Document; }

    /// `click` counts from the top left of the view.
    DocumentationPick pickDocumentationPosition(Vec2i click);
    /// Where an object placed at a point goes: the scan that the active viewer shows, else the documentation folder.
    SmartPtr<Yx::Object> getDocumentationParent() const;

private:
    SmartPtr<Yx::BaseViewer> getViewerRecord() const;
    DocumentationPick pickInScanImage(const Yx::BaseViewer& viewer, Vec2i click) const;
    DocumentationPick pickInQuickView(const Yx::BaseViewer& viewer, Vec2i click) const;
    DocumentationPick pickInView(Yx::BaseViewer& viewer, Vec2i click);
    /// The point of the depths that `selector` sees around the click, global; zero for none.
    Vec3d<double> readPoint(DepthBufferSelector& selector, bool pointsOnly, Vec2i click) const;
    void announce(Yx::Object& object, bool onScan, bool unchangedBefore) const;

    ManipulatingHandler& m_handler;
    /// The first sees scan points only, the second everything.
    SmartPtr<DepthBufferSelector> m_pointSelector, m_surfaceSelector;
};

/// The documentation tool. It also works in the picture of a scan, which has no 3D view. Mark it temporary before it
/// is installed.
class CreateDocumentationObjectHandler : public ManipulatingHandler {
    KW_CLASS(CreateDocumentationObjectHandler, ManipulatingHandler)
public:
    explicit CreateDocumentationObjectHandler(int typeCode = HandlerType::CreateDocumentationObject);

    /// 3D views of the main, quick and correspondence kinds, and pictures of scans.
    static bool staticIsViewerSupported(const Yx::BaseViewer* viewer);
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return staticIsViewerSupported(viewer); }
    /// True when the tool goes on.
    bool OnKillFocus() override;
};

} // namespace Yx3d
