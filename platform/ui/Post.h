#pragma once

#include <functional>

class QObject;

namespace Yx {

/// Runs `function` from the event loop of `receiver`'s thread, unless `receiver` is gone by then. Any thread.
/// The one way to hand a call to an event loop: it orders the hand-over for the thread checker, which cannot see how
/// Qt's own queue does.
void post(QObject* receiver, std::function<void()> function);

} // namespace Yx
