/*
 * Computes an occlusion term from the source's depth into a scratch target, then merges it with
 * the source's colour into `output`. The shader compares against a fixed set of sample and noise
 * vectors, which `setUp` sends once when the program is first built; the projection and the
 * strength go with each draw. The vectors come from one seeded generator, so the order in which
 * numbers are drawn from it is part of the result.
 */
#include "Renderer3D/postprocess/PostProcessSSAO.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"

#include <random>

namespace Yx3d {

namespace {

// The shader's array sizes.
constexpr int SampleCount = 128;
// Must match the shader's array, as the count above must: `setUp` sets one uniform for each
// element.
constexpr int NoiseCount = 4;

/// The same numbers in [0, 1) with every standard library, which its distributions do not promise.
class FixedRandom {
public:
    // The engine yields 32-bit integers, which the division by 2 to the power of 32 brings to the
    // unit scale: 0x40000000 gives 0.25, and `signedUnit` would make -0.5 of it.
    float unit() { return float(m_engine() / 0x1p32); }
    float signedUnit() { return 2 * unit() - 1; }

private:
    // The constant seed starts each new generator on the same sequence.
    std::mt19937 m_engine{15252};
};

Vec3f drawNoise(FixedRandom& random)
{
    // `y` is drawn before x. Exchanging them would hand each the other's number and change the
    // picture.
    const float y = random.signedUnit();
    return {random.signedUnit(), y, 0};
}

/// A point of the unit hemisphere around +z. The lower `index`, the closer to the centre it tends to lie.
Vec3f drawSample(FixedRandom& random, int index)
{
    // Takes four numbers in a fixed order: z, y, x and then the length. z is not signed, which
    // keeps the direction on the +z side.
    const float z = random.unit();
    const float y = random.signedUnit();
    const Vec3f direction = Vec3f(random.signedUnit(), y, z).normalized();
    const float progress = float(index) / SampleCount;
    // The random length is scaled by a factor that grows with the square of the index: 0.1 at
    // index 0, 0.325 at 64 and about 0.99 at 127. This crowds samples near the centre, where
    // occlusion matters most.
    return direction * random.unit() * (0.1f + 0.9f * progress * progress);
}

std::string element(const std::string& array, int index)
{
    return array + "[" + std::to_string(index) + "]";
}

} // namespace

Result PostProcessSSAO::apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                              Draw3dInfo& info)
{
    const auto source = singleSource(inputs, info);
    if (!source)
        return Result::Failed;

    setUp();
    auto& targets = *info.getRenderer3D()->getRenderTargetManager();
    {
        const auto bound = m_ssaoTarget.bind(targets, info.getViewSize());
        drawAmbientTerm(*source, projection, info);
    }
    // Bound only after the scratch binding has ended, so that the term can be read while `output`
    // is drawn to.
    const BoundRenderTarget bound(targets, output, info.getViewSize());
    FullScreenDraw(beginDraw(info), m_mergeProgram)
        .sample("texture1", sourceOf(m_ssaoTarget.get(), source->size)->color)
        .sample("tex_color_dest", source->color)
        .sample("tex_depth_dest", source->depth)
        .set("uv_scale", source->uvScale)
        .draw();
    return Result::Ok;
}

void PostProcessSSAO::setUp()
{
    m_mergeProgram.build({"Shader_OcclusionMerge_FRG"});
    // This test has to precede the build below, since it is what tells the first call from later
    // ones. The arrays are not sent again afterwards; the program is relied on to keep them.
    if (m_program.isInitialised())
        return;
    m_program.build({"Shader_SSAO_FRG"});

    const Tgx::SavedBindings bindings;
    FixedRandom random;
    // Both loops draw from the same generator, so changing `NoiseCount` or the order of the loops
    // shifts every sample.
    for (int i = 0; i < NoiseCount; ++i)
        m_program.setUniform(element("noise", i), drawNoise(random));
    for (int i = 0; i < SampleCount; ++i)
        m_program.setUniform(element("samples", i), drawSample(random, i));
}

void PostProcessSSAO::drawAmbientTerm(const Source& source, const Projection& projection, Draw3dInfo& info)
{
    // The inverse is worked out once here rather than per pixel; with it a shader can turn a
    // stored depth back into a position.
    FullScreenDraw(beginDraw(info), m_program)
        .sample("tex_depth", source.depth)
        .set("uv_scale", source.uvScale)
        .set("strengthFactor", info.getOcclusionStrength())
        .set("projMat", projection.matrix)
        .set("invP", projection.matrix.inverted())
        .draw();
}

} // namespace Yx3d
