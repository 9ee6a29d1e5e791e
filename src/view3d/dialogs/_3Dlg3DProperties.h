#pragma once

#include "model/Visibility.h"
#include "ui/PropBase.h"
#include "ui/SheetDlgWindow.h"
#include "view3d/Yx3d.h"

namespace Yx {
class DlgLayer;
class DlgVisualizationProperties;
} // namespace Yx

namespace Yx3d {

class _3Dlg3DViewProperties;
class _3DlgColoring;
class _3DlgScanPointsSettings;
class _3DlgScanPointsSize;
class _3DlgShading;

/// The sheet of a view's properties, which knows whether the view is a reduced one.
class _3Dlg3DPropertiesPropertySheet : public Yx::PropertySheet {
public:
    explicit _3Dlg3DPropertiesPropertySheet(QWidget* parent) : PropertySheet(parent) {}

    int viewType = 0;
};

/// The "3D Properties" of one view, bound to its scene root: a sheet of pages for the camera and background, the
/// point display, colouring, shading, layers and visualisation. Modeless; the host opens it. UI thread.
class _3Dlg3DProperties : public Yx::SheetDlgWindow {
    KW_CLASS(_3Dlg3DProperties, Yx::SheetDlgWindow)
public:
    /// A reduced view has no View, Scan Points, Coloring and Shading pages, and no camera or stereo controls.
    enum VIEW_TYPE : int { FullView = 0, ReducedView = 1 };

    _3Dlg3DProperties();
    ~_3Dlg3DProperties() override;

    /// The manager that the layer and visualisation pages edit: as a rule the view's own.
    virtual void setVisibilityManager(Yx::VisibilityManager* manager);
    /// Puts the pages that apply into the sheet. False when it cannot be made.
    virtual bool createPropertySheet();

    void setValues() override;
    /// "Initial": the pages give their views what they found when they were opened.
    void OnInitial();
    /// Saving reads every page's controls, loading fills them.
    void UpdateData(bool save);

    VIEW_TYPE getViewType() const { return m_viewType; }
    void setViewType(VIEW_TYPE viewType);

    _3Dlg3DPropertiesPropertySheet* getSheet() const;

protected:
    /// Fills the sheet before the pages are bound, so that the first page is set up before it sees the view.
    bool onInitDialog() override;
    bool takesPage(const Yx::PropBase& page) const override;
    /// A reduced view's pages alone.
    bool asksPage(const Yx::PropBase& page) const override;

private:
    /// The View, Scan Points, Coloring and Shading pages, which a reduced view has not.
    bool isFullViewPage(const Yx::PropBase& page) const;

    VIEW_TYPE m_viewType = FullView;
    /// The application's "view settings locked" as the sheet was filled: no General and Scan Points pages.
    bool m_settingsLocked = false;
    _3Dlg3DViewProperties* m_general;
    _3DlgScanPointsSettings* m_view;
    _3DlgScanPointsSize* m_scanPoints;
    Yx::DlgLayer* m_layers;
    Yx::DlgVisualizationProperties* m_visualisation;
    _3DlgColoring* m_coloring;
    _3DlgShading* m_shading;
};

} // namespace Yx3d
