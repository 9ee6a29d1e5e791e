/*
 * Uploads one cell for each pixel into an integer texture and draws a single quad that samples it.
 * Both public draw calls end in `drawCells`, which checks the count, uploads, sets the camera
 * uniforms and draws. The two cell layouts differ only in their texture format and in the channels
 * that hold distance and colour, so one shader serves both.
 */
#include "Renderer3D/PointGridProgram.h"

#include "Renderer3D/Draw3dInfo.h"
#include "gl/Exception.h"
#include "gl/Gl.h"

namespace Yx3d {

namespace {

GLuint createTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

} // namespace

PointGridProgram::CellTexture::CellTexture(unsigned storage, unsigned layout, int distanceChannel, int colorChannel)
    : name(createTexture(), [](unsigned texture) { glDeleteTextures(1, &texture); }), storage(storage), layout(layout),
      distanceChannel(distanceChannel), colorChannel(colorChannel)
{}

// Grows each side on its own: after 800x600, a view of 600x900 makes the storage 800x900. The
// cells then fill just the corner at the origin, and texels beyond `newSize` are undefined or left
// from earlier uploads.
void PointGridProgram::CellTexture::upload(Vec2i newSize, const void* cells)
{
    glBindTexture(GL_TEXTURE_2D, name);
    // It never shrinks: made anew at each start and stop of the camera, it would leave large holes in the heap.
    if (newSize.x > size.x || newSize.y > size.y) {
        size = {std::max(size.x, newSize.x), std::max(size.y, newSize.y)};
        // Integer textures cannot be filtered linearly, and the default minifying filter would
        // want mip-maps; either makes the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Sampling yields the distance in red and the colour in green, whatever their places in
        // the cell.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, distanceChannel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, colorChannel);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(storage), size.x, size.y, 0, layout, GL_UNSIGNED_INT, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, newSize.x, newSize.y, layout, GL_UNSIGNED_INT, cells);
}

// The channels follow the words in memory: a pc2_RenderPoint is x, y, z, colour, so its depth is
// blue and its colour alpha. Integer formats pass the bits of a float on unchanged.
PointGridProgram::PointGridProgram()
    : m_gridTexture(GL_RGBA32UI, GL_RGBA_INTEGER, GL_BLUE, GL_ALPHA),
      m_rasterTexture(GL_RG32UI, GL_RG_INTEGER, GL_GREEN, GL_RED)
{
    build({"Shader_PC2Grid_FRG"});
}

bool PointGridProgram::isFasterThanPoints()
{
    // The driver is asked once, at the first call, and the answer then holds for the whole
    // process.
    static const bool software =
        std::ranges::any_of(std::array{"llvmpipe", "softpipe", "SWR", "Software Rasterizer"},
                            [driver = std::string_view(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))](
                                const char* name) { return driver.find(name) != driver.npos; });
    return software;
}

void PointGridProgram::drawGrid(const Draw3dInfo& info, std::span<const pc2_RenderPoint> cells)
{
    drawCells(info, m_gridTexture, cells.data(), cells.size());
}

void PointGridProgram::drawRaster(const Draw3dInfo& info, std::span<const PointRaster::Cell> cells)
{
    drawCells(info, m_rasterTexture, cells.data(), cells.size());
}

void PointGridProgram::drawCells(const Draw3dInfo& info, CellTexture& texture, const void* cells, size_t count)
{
    const Vec2i size = info.getViewSize();
    // The upload reads width times height cells through a bare pointer, so a shorter span would be
    // read past its end.
    if (count != size_t(size.x) * size_t(size.y))
        throw Tgx::Exception("The grid of points does not have the size of the view.");

    glActiveTexture(GL_TEXTURE0);
    texture.upload(size, cells);

    const auto camera = info.getCamera();
    // Texture unit 0, where the upload has just left the texture bound.
    setUniform("cells", 0);
    setUniform("gridSize", Vec2f(size));
    setUniform("matP", camera ? camera->getMatProjection() : Mat4f());
    setUniform("orthographic", camera && camera->isOrthographic());

    // What holds for the scene's faces does not hold for points.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    draw(*info.getRenderer3D());
}

} // namespace Yx3d
