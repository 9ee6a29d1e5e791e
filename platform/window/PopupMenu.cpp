#include "window/PopupMenu.h"

namespace Yx {

namespace {

PopupMenu::Presenter& presenter()
{
    static PopupMenu::Presenter instance;
    return instance;
}

} // namespace

void PopupMenu::setPresenter(Presenter show)
{
    presenter() = std::move(show);
}

std::optional<unsigned> PopupMenu::track(Vec2i screen) const
{
    // A copy: the presenter may be replaced while its menu is open.
    const Presenter show = presenter();
    return show ? show(*this, screen) : std::nullopt;
}

} // namespace Yx
