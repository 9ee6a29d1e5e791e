#pragma once

#include "ui/PropBase.h"
#include "ui/SheetDlgWindow.h"
#include "view3d/dialogs/NameLayerPage.h"

class QComboBox;

namespace Yx3d {

class _3DlgTransform;

/// The "General" page of a transform node: its name and its layer, which can be given to everything below it.
/// UI thread.
class _3DlgTransformProps : public NameLayerPage {
    KW_CLASS(_3DlgTransformProps, NameLayerPage)
public:
    _3DlgTransformProps();

    void getValues() override;
    void setValues() override;

protected:
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    int m_assignToChildren = 0;
};

/// "Properties" of a transform node: the transformation page and the general page. UI thread.
class _3DlgTransformProperties : public Yx::SheetDlgWindow {
    KW_CLASS(_3DlgTransformProperties, Yx::SheetDlgWindow)
public:
    _3DlgTransformProperties();

    /// "showScaling": whether the page shows the scale row; a camera has none.
    void setOption(std::string_view name, bool on) override;

private:
    _3DlgTransform* m_transform;
};

} // namespace Yx3d
