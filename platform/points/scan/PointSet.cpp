#include "points/scan/PointSet.h"

#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"

namespace Yx {

PointSet::PointSet(std::shared_ptr<const ScanSource> source)
    : ScanDataInterf(source ? Vec2i(source->header().columns, source->header().rows) : Vec2i()),
      m_source(std::move(source))
{}

SmartPtr<PtSetObject> PointSet::getContainer() const
{
    return getPtSetObject();
}

void PointSet::load()
{
    std::vector<ScanPt> cells = m_source->readGrid();
    setAngles(ScanAngles::fit({sizeCols(), sizeRows()}, cells));
    replaceCells(std::move(cells));
}

void PointSet::unload()
{
    replaceCells({});
}

void PointSet::replaceCells(std::vector<ScanPt> cells)
{
    const PtDataAccessLock lock(&m_access, PtDataAccessLock::Strategy::Wait, PtDataAccessLock::Mode::Write);
    m_cells.swap(cells);
    m_available = !m_cells.empty();
}

} // namespace Yx
