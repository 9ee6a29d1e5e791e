#pragma once

#include "base/Mat4d.h"
#include "gl/GlName.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tgx {

class Texture;

/// One compiled stage of a program.
class Shader {
public:
    /// `type` is GL_VERTEX_SHADER, GL_FRAGMENT_SHADER or GL_GEOMETRY_SHADER. Throws Exception with the driver's log.
    Shader(std::string_view source, unsigned type);

    unsigned getName() const { return m_name; }

private:
    SharedName m_name;
};

/// A GL program with its uniforms. They keep their values between draws, and their initialisers until they are set.
/// A vertex attribute "Position" or "position" has location 0, where it also receives glVertex. Render thread.
class Material {
public:
    Material();

    /// A stage may consist of several shaders.
    void attachShader(std::shared_ptr<Shader> shader);
    /// Throws Exception with the driver's log.
    void link();
    bool isLinked() const { return m_linkId != 0; }
    unsigned getName() const { return m_name; }

    /// -1 for a uniform that the program lacks or does not use. Links first if need be.
    int getUniformLocation(std::string_view name);

    /// For int, bool, float, Vec2f, Vec3f, Vec4f, Mat4f and std::shared_ptr<Texture>; `name` may be an array element.
    /// Links first if need be, and leaves the program current. An unknown name only gives a GL debug message.
    /// An int names a texture unit that the caller binds; a Texture is kept, and bound whenever the material draws.
    template <class T>
    void setUniform(std::string_view name, const T& value)
    {
        if (const int location = prepareUniform(name); location >= 0)
            store(location, value);
    }

    /// Makes the program current and binds its textures.
    void bind();
    /// Differs between any two links of any two materials.
    uint64_t getLinkId() const { return m_linkId; }

private:
    int prepareUniform(std::string_view name);
    static void store(int location, int value);
    static void store(int location, bool value) { store(location, int(value)); }
    static void store(int location, float value);
    static void store(int location, const Kw_1_1::Vec2f& value);
    static void store(int location, const Kw_1_1::Vec3f& value);
    static void store(int location, const Kw_1_1::Vec4f& value);
    static void store(int location, const Kw_1_1::Mat4f& value);
    void store(int location, const std::shared_ptr<Texture>& texture);

    SharedName m_name;
    uint64_t m_linkId = 0;
    std::vector<std::shared_ptr<Shader>> m_shaders;
    std::map<std::string, int, std::less<>> m_locations;
    std::vector<std::pair<int, std::shared_ptr<Texture>>> m_textures; ///< With their locations, in unit order.
};

} // namespace Tgx
