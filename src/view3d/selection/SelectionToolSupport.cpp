#include "view3d/selection/SelectionToolSupport.h"

#include "model/EventHandler.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"

namespace Yx3d {

PointLoaderBlock::PointLoaderBlock() = default;
PointLoaderBlock::~PointLoaderBlock() = default;

void PointLoaderBlock::block()
{
    const auto context = Yx::Models::theContext();
    if (context && !m_block)
        m_block = std::make_unique<Yx::BlockPointLoadingRenderUpdates>(context->getPointLoadHandler().get());
}

void PointLoaderBlock::unblock()
{
    m_block.reset();
}

namespace ViewerFollowing {

bool keepsFocus(const Yx::EventHandler& tool, const SmartPtr<Yx::BaseViewer>& inputViewer)
{
    return inputViewer && Yx::BaseViewer::isKnownViewer(inputViewer) && tool.isViewerSupported(inputViewer);
}

bool followInputViewer(Yx::EventHandler& tool, SmartPtr<Yx::BaseViewer>& inputViewer)
{
    const auto input = Yx::BaseViewer::getInputViewer();
    if (input == inputViewer)
        return false;
    if (!input)
        tool.leave();
    inputViewer = input;
    return true;
}

bool leaveForOtherActiveViewer(Yx::EventHandler& tool, const SmartPtr<Yx::BaseViewer>& ownViewer)
{
    if (Yx::BaseViewer::getActiveViewer() == ownViewer)
        return false;
    tool.leave();
    return true;
}

} // namespace ViewerFollowing

} // namespace Yx3d
