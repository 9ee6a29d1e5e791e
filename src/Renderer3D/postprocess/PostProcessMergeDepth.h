#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

/// Draws the background, and over it whichever is nearer of its two inputs: the points, then the opaque objects.
/// An object covers a point only where it stands clearly before it, by more than a scanner's noise: a shape fitted to
/// points lies among them, and would show through them in speckles. In clear view an object lets the points behind it
/// shine through. It clears nothing, and ignores its flags.
class PostProcessMergeDepth : public PostProcess {
public:
    Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) override;
    /// The same with an opacity of the objects other than that of the view's settings, and the projection that both
    /// pictures were drawn with. Without one the depths compare as they are stored.
    Result merge(const Inputs& inputs, float objectAlpha, const std::optional<Projection>& projection,
                 Draw3dInfo& info);
    /// Merges opaque objects with a smaller picture of the points, which it stretches as PostProcessDownsamplingScaling
    /// would. That saves writing the stretched picture and reading it again.
    Result mergeStretched(const Inputs& inputs, Vec2i sizeOfPoints, Draw3dInfo& info);

    /// A scanner's noise in its ranges: at the eye, and its growth per unit of distance. The merge's shader is given
    /// these, so that everything that asks whether an object shows over the points asks by the same rule.
    static constexpr float NoiseAtEye = 0.004f;
    static constexpr float NoisePerDistance = 0.001f;
    /// The nearest that a point measured at the eye distance `distance` may lie, by the noise.
    static constexpr float nearestByNoise(float distance)
    {
        return distance - (NoiseAtEye + NoisePerDistance * distance);
    }
    /// Whether an object at the eye distance `object` shows over a point at the distance `point`.
    static constexpr bool standsBefore(float object, float point) { return object < nearestByNoise(point); }
    /// The eye distance to draw a mark at that lies on a surface at `distance`, such as a measurement between its
    /// points: it then shows unless something stands before it by more than the noise, the rule by which objects
    /// show over points turned round. Where the picture of the points is `merged` with that of the objects, the merge
    /// asks for the noise once more; a view that draws objects straight over the points tests their depths plainly.
    static constexpr float markOnSurface(float distance, bool merged)
    {
        const float nearest = nearestByNoise(distance);
        return merged ? nearestByNoise(nearest) : nearest;
    }

    /// How much an object covers in clear view: the settings' values from 0.25 to 4 give 0 to 1.
    static constexpr float clearViewAlpha(float clearViewValue) { return (clearViewValue - 0.25f) * 0.26666668f; }

private:
    Result draw(const Inputs& inputs, float objectAlpha, const std::optional<Projection>& projection,
                std::optional<Vec2i> stretchedFrom, Draw3dInfo& info);

    FullScreenQuadShaderProgram m_stretchingProgram;
};

} // namespace Yx3d
