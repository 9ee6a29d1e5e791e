#pragma once

#include "ui/PropBase.h"
#include "ui/SheetDlgWindow.h"

namespace Yx3d {

/// The "Properties" page of a distance grid: its size, at most 200. UI thread.
class _3DlgDistanceGridProps : public Yx::PropBase {
    KW_CLASS(_3DlgDistanceGridProps, Yx::PropBase)
public:
    _3DlgDistanceGridProps();

    void getValues() override;
    void setValues() override;

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    int m_gridSize = 0;
};

/// "Distance Grid": where a distance grid lies, and its size. UI thread.
class _3DlgDistanceGrid : public Yx::SheetDlgWindow {
    KW_CLASS(_3DlgDistanceGrid, Yx::SheetDlgWindow)
public:
    _3DlgDistanceGrid();
};

} // namespace Yx3d
