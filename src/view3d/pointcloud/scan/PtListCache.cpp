/*
 * Draws points in batches, either straight away or recorded into a display list that later frames
 * replay. Each draw first drops a list that no longer fits, then replays what is left, compiles a
 * new one or sends the visitor through the scan. m_listRate, with 0 for none, carries the state
 * from frame to frame.
 */
#include "view3d/pointcloud/scan/PtListCache.h"

#include "Renderer3D/ClientPoints.h"
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderPoint.h"
#include "base/OnScopeExit.h"
#include "points/scan/PointSet.h"

namespace Yx3d {

namespace {

/// Hands the points to OpenGL in batches, and stops when the frame is interrupted.
class Draw3dPtVisitor : public Yx::ScanPtVisitor {
public:
    Draw3dPtVisitor(const Draw3dInfo& info, const Yx::PtDataScan& scan, PointColorMode colorMode)
        : m_info(info), m_scan(scan), m_mapColor(scan.getPoints()->getMapColor())
    {
        if (colorMode == PointColorMode::Black)
            m_fixedColor = {0, 0, 0};
        else if (colorMode == PointColorMode::White)
            m_fixedColor = {255, 255, 255};
        m_batch.reserve(BatchSize);
    }

    /// False when it was stopped.
    bool draw(int rate)
    {
        setSteps(rate);
        const bool complete = !(m_scan.runVisitor(*this) & Visit::Stop);
        flush();
        return complete;
    }

    int visit(const Yx::ScanPt& point) override
    {
        const Rgb8 color = m_fixedColor ? *m_fixedColor : m_mapColor->getColor(point);
        m_batch.push_back({point.position.x, point.position.y, point.position.z, {color.r, color.g, color.b, 255}});
        if (m_batch.size() < BatchSize)
            return Visit::Continue;
        flush();
        // Asked only after a full batch. A moving frame, with an idle count of 0, is never cut
        // short.
        return m_info.getIdleDraw() != 0 && m_info.isIdleStopped() ? Visit::Stop : Visit::Continue;
    }

private:
    static constexpr size_t BatchSize = 16'384;

    void flush()
    {
        drawClientPoints(m_batch.data(), m_batch.size());
        m_batch.clear();
    }

    const Draw3dInfo& m_info;
    const Yx::PtDataScan& m_scan;
    const SmartPtr<Yx::MapColor> m_mapColor;
    std::optional<Rgb8> m_fixedColor;
    std::vector<pc2_RenderPoint> m_batch;
};

} // namespace

void PtListCache::draw(Draw3dInfo& info, const Yx::PtDataScan& scan, const SubsampleRate& rate,
                       PointColorMode colorMode)
{
    const bool tooFine = info.getIdleDraw() == 0 && m_listRate < rate.subsampleRate;
    if (tooFine || colorMode != m_listColorMode)
        invalidate();

    prepareClientPoints();
    // A list at rate 4 is too coarse for an idle frame at rate 2, which draws directly and keeps
    // the list for the next movement. A moving frame at rate 8 has just dropped it as too fine,
    // and compiles one at 8 if minListRate allows.
    const bool replays = m_listRate == NoList ? rate.subsampleRate >= rate.minListRate && !info.getWebExportMode() &&
                                                    compile(info, scan, rate.subsampleRate, colorMode)
                                              : m_listRate <= rate.subsampleRate;
    if (replays)
        glCallList(*m_listId);
    else
        Draw3dPtVisitor(info, scan, colorMode).draw(rate.subsampleRate);
}

bool PtListCache::compile(const Draw3dInfo& info, const Yx::PtDataScan& scan, int rate, PointColorMode colorMode)
{
    // glGenLists gives 0 when it fails, so the next call tries again. A valid name is reused, as
    // glNewList replaces what it held.
    if (!m_listId || *m_listId == 0)
        m_listId.emplace(glGenLists(1), [](unsigned name) { glDeleteLists(name, 1); });
    if (*m_listId == 0)
        return false;

    glNewList(*m_listId, GL_COMPILE);
    const Yx::OnScopeExit end([] { glEndList(); });
    m_listColorMode = colorMode;
    // An interrupted list is still replayed for this frame, but counts as none, so that its gaps
    // do not last.
    m_listRate = Draw3dPtVisitor(info, scan, colorMode).draw(rate) ? rate : NoList;
    return true;
}

} // namespace Yx3d
