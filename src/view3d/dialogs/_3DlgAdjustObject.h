#pragma once

#include "model/Command.h"
#include "ui/DlgWindow.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/pointcloud/_3PointSet.h"

namespace Yx3d {

/// "Match object into points": fits a transformed object into the visible scan points of a view. Each "Apply" runs
/// the dialog's one fit again, and the dialog shows the distance and drift that the fit found, as it stores them.
/// UI thread.
class _3DlgAdjustObject : public Yx::DlgWindow {
    KW_CLASS(_3DlgAdjustObject, Yx::DlgWindow)
public:
    _3DlgAdjustObject();

    /// Counted, so that a scan removed meanwhile is skipped rather than used.
    void setPointSets(std::vector<SmartPtr<_3PointSet>> pointSets) { m_pointSets = std::move(pointSets); }

    void getValues() override;
    void setValues() override;

    const SmartPtr<_3ObjectFit>& getFit() const { return m_fit; }

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;
    Yx::ExecReturn dialogChanged(const Yx::Notification& change) override;

private:
    /// A distance of the fit, in metres, as the dialog shows it.
    String shownResult(double metres) const;

    std::vector<SmartPtr<_3PointSet>> m_pointSets;
    SmartPtr<_3ObjectFit> m_fit;
    int m_triangleCount = 100;
    int m_scanPointCount = 100;
    double m_maxDistance = 0.5;
    double m_pointDistance = 0;
    double m_pointDrift = 0;
};

namespace Commands {

/// "Object:MatchObject": opens the match dialog for the selected transformed object and the visible scans of the
/// view.
class Object3Command_MatchObject : public Yx::Command {
public:
    Object3Command_MatchObject();

    Yx::CommandState evaluate(const Yx::StateContext& context) const override;
    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override;
};

} // namespace Commands
} // namespace Yx3d
