#pragma once

#include "model/Visibility.h"
#include "ui/DlgWindow.h"
#include "view3d/Yx3d.h"

namespace Yx {
class DlgLayer;
class PropBase;
class DlgVisualizationProperties;
class PropertySheet;
} // namespace Yx

namespace Yx3d {

class _3Dlg3DViewProperties;
class _3DlgColoring;
class _3DlgScanPointsSettings;
class _3DlgScanPointsSize;
class _3DlgShading;

/// The "3D Properties" of one view, bound to its scene root: a sheet of pages for the camera and background, the
/// point display, colouring, shading, layers and visualisation. Modeless; the host opens it. UI thread.
class _3Dlg3DProperties : public Yx::DlgWindow {
    KW_CLASS(_3Dlg3DProperties, Yx::DlgWindow)
public:
    /// A reduced view has no View, Scan Points, Coloring and Shading pages, and no camera or stereo controls.
    enum VIEW_TYPE : int { FullView = 0, ReducedView = 1 };

    _3Dlg3DProperties();
    ~_3Dlg3DProperties() override;

    /// The manager that the layer and visualisation pages edit: as a rule the view's own.
    virtual void setVisibilityManager(Yx::VisibilityManager* manager);
    /// Puts the pages that apply into the sheet. False when it cannot be made.
    virtual bool createPropertySheet();

    void getValues() override;
    void setValues() override;
    /// "Initial": the pages give their views what they found when they were opened.
    void onInitial();
    /// Saving reads every page's controls, loading fills them.
    void updateData(bool save);

    VIEW_TYPE getViewType() const { return m_viewType; }
    void setViewType(VIEW_TYPE viewType) { m_viewType = viewType; }

    Yx::PropertySheet* getSheet() const { return m_sheet; }

protected:
    bool onInitDialog() override;

private:
    bool hasPage(const Yx::PropBase* page) const;

    Yx::PropertySheet* m_sheet;
    VIEW_TYPE m_viewType = FullView;
    _3Dlg3DViewProperties* m_general;
    _3DlgScanPointsSettings* m_view;
    _3DlgScanPointsSize* m_scanPoints;
    Yx::DlgLayer* m_layers;
    Yx::DlgVisualizationProperties* m_visualisation;
    _3DlgColoring* m_coloring;
    _3DlgShading* m_shading;
};

} // namespace Yx3d
