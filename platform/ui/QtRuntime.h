#pragma once

namespace Yx {

/// Gives Qt the private runtime folder that it asks of every program, before the QApplication is made. Qt falls back
/// to a folder of its own when the session names none, but warns on every start; this names that same folder, made
/// if it is missing. A folder there that is not the user's own, or that others may enter, is left for Qt to refuse.
void prepareQtRuntime();

} // namespace Yx
