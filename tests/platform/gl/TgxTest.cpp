/*
 * Tests the wrapper around shaders, buffers, textures, framebuffers and scoped state by drawing
 * small scenes and reading back pixels. Most tests build a material from shader sources, set its
 * uniforms, draw through the fixture's renderer and look at the swapped frame. Several also check
 * that GL state which the caller had set is left as it was.
 */
#include "gl/Tgx.h"

#include "base/Log.h"
#include "support/GlTest.h"

#include <gmock/gmock.h>

using namespace Yx;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

// Makes a full-surface quad from the vertex number alone, without a buffer: numbers 0 to 3 give
// (-1,-1), (1,-1), (-1,1) and (1,1), the order of a triangle strip.
constexpr auto QuadStage = R"(#version 410
    void main() { gl_Position = vec4(gl_VertexID % 2 * 2 - 1, gl_VertexID / 2 * 2 - 1, 0, 1); })";

class TgxTest : public GlTest {
protected:
    // Compiles and attaches but does not link. A source that does not compile throws here, and a
    // function without a body is noticed later, in link. Several fragment sources become one
    // stage, so one may call what another defines.
    static std::shared_ptr<Tgx::Material> build(const char* vertex, std::initializer_list<const char*> fragments)
    {
        auto material = std::make_shared<Tgx::Material>();
        material->attachShader(std::make_shared<Tgx::Shader>(vertex, GL_VERTEX_SHADER));
        for (const char* fragment : fragments)
            material->attachShader(std::make_shared<Tgx::Shader>(fragment, GL_FRAGMENT_SHADER));
        return material;
    }

    static std::shared_ptr<Tgx::Texture> texture(Vec2i size, Tgx::Texture::Format format)
    {
        return std::make_shared<Tgx::Texture>(size.x, size.y, format, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
    }

    void fill(const std::shared_ptr<Tgx::Material>& material)
    {
        renderer.draw(material, std::make_shared<Tgx::Geometry>(GL_TRIANGLE_STRIP), 0, 4);
    }

    Tgx::AbstractRenderer renderer;
};

} // namespace

TEST_F(TgxTest, ABrokenShaderReportsTheDriversLog)
{
    EXPECT_THAT([] { build("#version 410\nvoid main() { gl_Position = nowhere; }", {}); },
                ThrowsMessage<Tgx::Exception>(HasSubstr("nowhere")));
    const auto material = build(QuadStage, {"#version 410\nvec4 absent(); out vec4 c; void main() { c = absent(); }"});
    EXPECT_THAT([&] { material->link(); }, ThrowsMessage<Tgx::Exception>(HasSubstr("absent")));
    EXPECT_FALSE(material->isLinked());
}

TEST_F(TgxTest, UniformsPersistAndKeepTheirInitialisers)
{
    // The expected pixel is made of red left at its initial 0.2 (51), the y and z of samples[17]
    // as 0.4 and 0.6 (102 and 153), and on as 1 (255).
    const auto material = build(QuadStage, {R"(#version 410
        uniform float red = 0.2; uniform vec3 samples[20]; out vec4 color; float alpha();
        void main() { color = vec4(red, samples[17].yz, alpha()); })",
                                            "#version 410\nuniform bool on; float alpha() { return float(on); }"});
    std::vector<String> lines;
    const LogListener listener([&](LogLevel, const String& line) { lines.push_back(line); });
    Tgx::InitTgx(true);

    material->setUniform("samples[17]", Vec3f(0, 0.4f, 0.6f));
    material->setUniform("on", true);
    // An unknown uniform is logged, not thrown, and must be the one line that the listener hears.
    material->setUniform("missing", 1);
    EXPECT_EQ(GLuint(Tgx::getInteger(GL_CURRENT_PROGRAM)), material->getName());
    // Takes the program away again, so the draw has to bind it itself and find the uniforms still
    // set.
    glUseProgram(0);
    fill(material);
    EXPECT_EQ(swap().at(5, 5), (Rgba8{51, 102, 153, 255}));
    EXPECT_THAT(lines,
                testing::ElementsAre("OpenGL: Attempt to set non-existing or inactive uniform variable 'missing'"));
}

TEST_F(TgxTest, InterleavedPointsAreDrawnInAnyContext)
{
    struct Point {
        Vec3f position;
        Rgba8 color;
    };
    const auto material = build(R"(#version 410
        in vec4 Color; in vec3 Position; out vec4 shade;
        void main() { gl_Position = vec4(Position, 1); gl_PointSize = 4; shade = Color; })",
                                {"#version 410\nin vec4 shade; out vec4 color; void main() { color = shade; }"});
    // Attributes are listed in the order of Point's members, 12 bytes of position and 4 of colour.
    // The shader declares them the other way round, so they must be matched by name.
    const auto buffer = std::make_shared<Tgx::Buffer>(
        GL_DYNAMIC_DRAW, std::vector<Tgx::Attribute>{{"Position", GL_FLOAT, 3}, {"Color", GL_UNSIGNED_BYTE, 4}});
    const auto geometry = std::make_shared<Tgx::Geometry>(GL_POINTS);
    geometry->bindBuffer(buffer);
    const std::vector<Point> points{{{-0.5f, 0, 0}, {10, 20, 30, 40}}, {{0.5f, 0, 0}, {50, 60, 70, 80}}};
    buffer->setData(points);
    // 17 bytes are no whole number of 16-byte points. The refused call must leave the data set
    // before it in place, as that is drawn next.
    EXPECT_THROW(buffer->setData(points.data(), 17), Tgx::Exception);

    // A count of 0 means everything from the first vertex given, so this draws the second point
    // alone. Its x of 0.5 falls on pixel 48 of 64, and a size of 4 covers 46 to 50.
    renderer.draw(material, geometry, 1, 0);
    EXPECT_EQ(inkBounds(swap()), (Rect{46, 22, 50, 26}));
    EXPECT_EQ(glGetAttribLocation(material->getName(), "Position"), 0);
    // The renderer has to switch point sizes on for the shader's gl_PointSize to count, and must
    // leave neither that nor its vertex array behind.
    EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE) || Tgx::getInteger(GL_VERTEX_ARRAY_BINDING));

    // Vertex arrays are not shared between contexts, unlike buffers and programs, so the geometry
    // has to get a new one here.
    context = GlContext::create(surface);
    SetUp();
    renderer.draw(material, geometry, 0, 0);
    EXPECT_EQ(swap().at(16, 24), points[0].color);
    // This swap follows no new draw, so it relies on the surface keeping its contents across the
    // one before.
    EXPECT_EQ(swap().at(48, 24), points[1].color);
}

TEST_F(TgxTest, ATargetsTexturesMixWithThoseThatTheCallerBound)
{
    Tgx::Target target(texture({4, 4}, Tgx::Texture::Format::Rgba), texture({4, 4}, Tgx::Texture::Format::Depth));
    glBindFramebuffer(GL_FRAMEBUFFER, target.getName());
    glClearColor(0.2f, 0, 0, 0);
    glClearDepth(0.4);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const auto callers = texture({1, 2}, Tgx::Texture::Format::Bgr);
    glBindTexture(GL_TEXTURE_2D, callers->getName());
    // Rows are 3 bytes long, which needs an alignment of 1. In BGR order the second row has blue
    // 153, and a height of 0.75 samples that row.
    callers->setData(std::array<uint8_t, 6>{0, 0, 0, 153, 0, 0}.data(), 1);

    const auto material = build(QuadStage, {R"(#version 410
        uniform sampler2D a, b, c; out vec4 color; const vec2 at = vec2(0.75);
        void main() { color = vec4(texture(a, at).r, texture(b, at).r, texture(c, at).b, 1); })"});
    material->setUniform("a", target.getColorBuffer());
    material->setUniform("b", target.getDepthBuffer());
    // A plain number names a texture unit. The caller's texture sits on unit 0, so the target's
    // two textures must go to other units and not replace it.
    material->setUniform("c", 0);
    fill(material);
    EXPECT_EQ(swap().at(1, 1), (Rgba8{51, 102, 153, 255}));
    EXPECT_EQ(Tgx::getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    // A depth texture cannot serve as the colour buffer of a framebuffer.
    EXPECT_THROW(Tgx::Target(target.getDepthBuffer(), nullptr).getName(), Tgx::Exception);
    EXPECT_THROW(texture({0, 4}, Tgx::Texture::Format::Rgba), Tgx::Exception);
}

TEST_F(TgxTest, ScopedStateIsRestoredExactly)
{
    const auto snapshot = [] {
        std::vector<GLint> values(4);
        glGetIntegerv(GL_VIEWPORT, values.data());
        // Asks for the source of the colour factors and the target of the alpha factors, so both
        // pairs are covered.
        for (GLenum name : {GL_DEPTH_TEST, GL_DEPTH_WRITEMASK, GL_BLEND, GL_BLEND_SRC_RGB, GL_BLEND_DST_ALPHA})
            values.push_back(Tgx::getInteger(name));
        return values;
    };
    // Colour and alpha get different factors. Restoring them with a single pair for both would
    // change GL_BLEND_DST_ALPHA, which the final comparison would show.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_DST_ALPHA, GL_SRC_COLOR);
    const auto before = snapshot();
    {
        const Tgx::ScopedState<Tgx::DepthTest> test(true);
        const Tgx::ScopedState<Tgx::DepthWrite> write(false);
        const Tgx::ScopedState<Tgx::Blending> blend(true);
        const Tgx::ScopedState<Tgx::BlendFunction> function(GL_SRC_ALPHA, GL_ONE);
        const Tgx::ScopedState<Tgx::Viewport> viewport(1, 2, 3, 4);
        EXPECT_THAT(snapshot(), testing::ElementsAre(1, 2, 3, 4, true, false, true, GL_SRC_ALPHA, GL_ONE));
    }
    EXPECT_EQ(snapshot(), before);
}
