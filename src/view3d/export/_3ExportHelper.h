#pragma once

#include "base/Result.h"
#include "base/SmartPtr.h"
#include "base/String.h"
#include "view3d/Yx3d.h"

#include <filesystem>

namespace Yx3d {

class _3Root;
class _3Texture;

/// What a host calls to export from a view. Each asks the application for the target, and says nothing when there is
/// nothing to do or the user cancels. Each returns whether it wrote the file: an export that failed has told the user
/// why, and left the file that was there as it was. Call them without a lock, on the thread that may ask the user.
struct _3ExportHelper {
    /// The visible objects that the view's camera sees, as copies in global coordinates.
    static bool exportObjects(_3Root* root);
    /// The visible scans of the view.
    static bool exportPoints(const SmartPtr<_3Root>& root);
    /// The visible objects of the current model, as a view that shows all of it exports them. Opens no view, and so
    /// needs no GL context.
    static bool exportModelObjects();
    /// The visible scans of the current model, as a view of all of it exports them, without a view.
    static bool exportModelScans();
    /// Writes the image of a texture of the current model, if a texture descriptor of it holds that texture.
    static void saveTexture(_3Texture* texture, String path);
    /// The same, telling how it went: `Missing` when no descriptor holds the texture or its image, else the result of
    /// the write, whose reason `Yx::takeWriteFailure` gives.
    static Result writeTexture(_3Texture* texture, const std::filesystem::path& file);
};

} // namespace Yx3d
