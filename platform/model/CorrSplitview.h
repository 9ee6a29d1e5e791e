#pragma once

#include "model/BaseViewer.h"

#include <mutex>

namespace Yx {

/// The two views that compare a scan with its reference side by side, and how the scan was last placed on the
/// reference. The host sets them; any thread.
class CorrSplitviewManager : public BaseNode {
    KW_CLASS(CorrSplitviewManager, BaseNode)
public:
    /// The first shows the scan that is being placed, the second the reference.
    std::vector<SmartPtr<BaseViewer>> getRelevantViews() const;
    void setRelevantViews(std::vector<SmartPtr<BaseViewer>> views);
    bool isRelevantView(const BaseViewer* viewer) const;

    /// From the frame of the scan that is being placed to that of the reference.
    Mat4d<double> getLastTrafoLocToRef() const;
    void setLastTrafoLocToRef(const Mat4d<double>& trafo);

private:
    mutable std::mutex m_mutex;
    std::vector<SmartPtr<BaseViewer>> m_views;
    Mat4d<double> m_locToRef;
};

} // namespace Yx
