#pragma once

#include <functional>

namespace Host {

/// The floating tool bar of the manipulator, which the library shows after a drag and hides at the start of the next.
/// The window that has one sets `show`; the commands "Host:ShowFloatingToolbarManipulator" and
/// "Host:HideFloatingToolbar" are enabled while it is set.
struct ManipulatorToolbar {
    std::function<void(bool)> show;
};

ManipulatorToolbar& manipulatorToolbar();

} // namespace Host
