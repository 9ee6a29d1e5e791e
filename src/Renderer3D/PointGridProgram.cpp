#include "Renderer3D/PointGridProgram.h"

#include "Renderer3D/Draw3dInfo.h"
#include "gl/Exception.h"
#include "gl/Gl.h"
#include "view3d/camera/Camera.h"

namespace Yx3d {

namespace {

GLuint createTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

} // namespace

PointGridProgram::PointGridProgram() : m_texture(createTexture(), [](unsigned name) { glDeleteTextures(1, &name); })
{
    build({"Shader_PC2Grid_FRG"});
}

bool PointGridProgram::isFasterThanPoints()
{
    static const bool software =
        std::ranges::any_of(std::array{"llvmpipe", "softpipe", "SWR", "Software Rasterizer"},
                            [driver = std::string_view(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))](
                                const char* name) { return driver.find(name) != driver.npos; });
    return software;
}

void PointGridProgram::drawGrid(const Draw3dInfo& info, std::span<const pc2_RenderPoint> cells)
{
    const Vec2i size = info.getViewSize();
    if (cells.size() != size_t(size.x) * size_t(size.y))
        throw Tgx::Exception("The grid of points does not have the size of the view.");

    glActiveTexture(GL_TEXTURE0);
    upload(size, cells.data());

    const SmartPtr<Camera> camera = info.getCamera();
    setUniform("cells", 0);
    setUniform("matP", camera ? camera->getMatProjection() : Mat4f());
    setUniform("orthographic", isA<OrthoCamera>(camera));

    // What holds for the scene's faces does not hold for points.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    draw(*info.getRenderer3D());
}

void PointGridProgram::upload(Vec2i size, const pc2_RenderPoint* cells)
{
    glBindTexture(GL_TEXTURE_2D, m_texture);
    if (std::exchange(m_textureSize, size) != size) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32UI, size.x, size.y, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, GL_RGBA_INTEGER, GL_UNSIGNED_INT, cells);
}

} // namespace Yx3d
