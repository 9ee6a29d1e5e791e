/*
 * Loads the picture of a layout plan and remembers under a lock which file name was tried last, so
 * that needsTextureReload can compare it with the current one.
 */
#include "model/Shapes.h"
#include "storage/Bitmap.h"
#include "storage/ImageIO.h"

namespace Yx {

SmartPtr<Bitmap> LayoutPlan::getImage(bool) const
{
    const String file = get(PictureFile);
    const auto image = file.isEmpty() ? nullptr : ImageIO::loadImage(file.path());
    {
        // Recorded even when loading failed.
        const std::scoped_lock lock(m_loadedLock);
        m_loadedFile = file;
    }
    return image ? make<Bitmap>(*image) : nullptr;
}

bool LayoutPlan::needsTextureReload() const
{
    const String file = get(PictureFile);
    const std::scoped_lock lock(m_loadedLock);
    return file != m_loadedFile || m_loadedFile.isNull();
}

} // namespace Yx
