#pragma once

#include "base/SmartPtr.h"
#include "base/String.h"
#include "base/Uuid.h"
#include "base/Vec.h"

#include <optional>
#include <vector>

namespace Yx {

class Object;
class SelectionEntry;

/// A selection as a model file keeps it: the scan by its uuid, the rectangle of cells and, for some cells of it, one
/// flag a cell. Turns back into a selection once the scan is in the model again.
struct StoredPtSelection {
    Uuid scan;
    Rect rect;
    std::vector<bool> mask; ///< Row by row; empty for the whole rectangle.

    /// Nothing for a selection of a scan that is not in a model.
    static std::optional<StoredPtSelection> of(const SelectionEntry& selection);
    /// Nothing for a text that `toText` did not write.
    static std::optional<StoredPtSelection> fromText(const String& text);
    String toText() const;

    /// The selection on the scan of that uuid below `root`; null when it is not there.
    SmartPtr<SelectionEntry> resolve(const Object& root) const;
    bool operator==(const StoredPtSelection&) const = default;
};

} // namespace Yx
