#pragma once

#include "ui/PropBase.h"
#include "ui/SheetDlgWindow.h"

namespace Yx3d {

class _3DlgTransform;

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

    _3DlgTransform* getTransformPage() const { return m_transform; }
    _3DlgDistanceGridProps* getSizePage() const { return m_size; }

private:
    _3DlgTransform* m_transform;
    _3DlgDistanceGridProps* m_size;
};

} // namespace Yx3d
