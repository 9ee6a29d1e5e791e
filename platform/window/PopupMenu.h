#pragma once

#include "base/String.h"
#include "base/Vec.h"

#include <functional>
#include <optional>
#include <vector>

namespace Yx {

/// A context menu of a few commands. Whoever shows menus (the host, or a test) sets the presenter; without one a
/// menu shows nothing and nothing is chosen. UI thread.
class PopupMenu {
public:
    struct Item {
        unsigned id;
        String text;
    };
    /// Shows the menu at a point of the screen and returns the chosen id, or nothing.
    using Presenter = std::function<std::optional<unsigned>(const PopupMenu&, Vec2i screen)>;

    PopupMenu(String title, std::vector<Item> items) : m_title(std::move(title)), m_items(std::move(items)) {}

    const String& getTitle() const { return m_title; }
    const std::vector<Item>& getItems() const { return m_items; }

    static void setPresenter(Presenter presenter);
    /// The chosen id, if any.
    std::optional<unsigned> track(Vec2i screen) const;

private:
    String m_title;
    std::vector<Item> m_items;
};

} // namespace Yx
