/*
 * Holds a renderer's settings as independent values that any thread may read or write. Setters
 * only store: they check no range, touch no other option and announce nothing. Since each value is
 * guarded by itself, a reader may see one of two related changes before the other. Switches and
 * their factors or permissions are also separate, so a caller must combine them itself.
 */
#pragma once

#include "Renderer3D/RenderModes.h"
#include "base/Guarded.h"
#include "base/Vec.h"

namespace Yx3d {

/// The switches of a view's renderer. Set on any thread; the next frame follows them.
class RenderOptions {
public:
    /// Whether layout plans get mip-maps.
    bool useMipmaps() const { return m_useMipmaps; }
    void setUseMipmaps(bool on) { m_useMipmaps = on; }
    /// Whether the point display refines in a few large steps. A photograph of the view switches it on.
    bool isAcceleratedRendering() const { return m_acceleratedRendering; }
    void setAcceleratedRendering(bool on) { m_acceleratedRendering = on; }
    bool isWireframe() const { return m_wireframe; }
    void setWireframe(bool on) { m_wireframe = on; }
    bool isSmoothShading() const { return m_smoothShading; }
    void setSmoothShading(bool on) { m_smoothShading = on; }
    /// While it is off, each geometry's own culling mode counts.
    bool isBackFaceCulling() const { return m_backFaceCulling; }
    // On by default, so the culling modes of the geometries count only after a call with false.
    void setBackFaceCulling(bool on) { m_backFaceCulling = on; }

    BackgroundMode getBackgroundMode() const { return m_backgroundMode; }
    // Changing the mode keeps both colours, and setting a colour does not change the mode.
    void setBackgroundMode(BackgroundMode mode) { m_backgroundMode = mode; }
    // Returns a copy, so a later change by another thread does not reach the caller's colour. Top
    // and bottom are read separately and may come from different changes.
    Vec3f getBackgroundTopColor() const { return m_backgroundTop; }
    void setBackgroundTopColor(const Vec3f& rgb) { m_backgroundTop = rgb; }
    Vec3f getBackgroundBottomColor() const { return m_backgroundBottom; }
    void setBackgroundBottomColor(const Vec3f& rgb) { m_backgroundBottom = rgb; }

    bool areEffectsAllowed() const { return m_effectsAllowed; }
    void setEffectsAllowed(bool allowed) { m_effectsAllowed = allowed; }
    // Tells only what was asked for. `isGapFillingAllowed` is kept apart, and neither getter looks
    // at the other.
    bool isGapFilling() const { return m_gapFilling; }
    void setGapFilling(bool on) { m_gapFilling = on; }
    bool isGapFillingAllowed() const { return m_gapFillingAllowed; }
    void setGapFillingAllowed(bool allowed) { m_gapFillingAllowed = allowed; }
    bool isSuperSampling() const { return m_superSampling; }
    void setSuperSampling(bool on) { m_superSampling = on; }
    /// Samples along each side of a pixel, while super sampling is on.
    unsigned getSuperSamplingFactor() const { return m_superSamplingFactor; }
    // Counts along one side, so the work grows with the square: 2 means 4 samples a pixel, 3 means
    // 9. The value is stored as given.
    void setSuperSamplingFactor(unsigned factor) { m_superSamplingFactor = factor; }
    bool isDownsampling() const { return m_downsampling; }
    void setDownsampling(bool on) { m_downsampling = on; }
    // Returns the stored factor even while downsampling is off, so ask `isDownsampling` as well.
    double getDownsamplingFactor() const { return m_downsamplingFactor; }
    void setDownsamplingFactor(double factor) { m_downsamplingFactor = factor; }

    CoordColoringMode getCoordColoringMode() const { return m_coordColoringMode; }
    void setCoordColoringMode(CoordColoringMode mode) { m_coordColoringMode = mode; }
    // Derived from the mode instead of stored, so switch and mode cannot disagree; setting Off is
    // the way to disable it.
    bool isCoordColoringEnabled() const { return m_coordColoringMode != CoordColoringMode::Off; }
    OcclusionMode getOcclusionMode() const { return m_occlusionMode; }
    void setOcclusionMode(OcclusionMode mode) { m_occlusionMode = mode; }
    bool isOcclusionEnabled() const { return m_occlusionMode != OcclusionMode::Off; }

private:
    std::atomic<bool> m_useMipmaps = true;
    std::atomic<bool> m_acceleratedRendering = true;
    std::atomic<bool> m_wireframe = false;
    std::atomic<bool> m_smoothShading = true;
    std::atomic<bool> m_backFaceCulling = true;
    std::atomic<BackgroundMode> m_backgroundMode = BackgroundMode::Gradient;
    // A colour is three floats that must change together, hence a guard around the whole vector.
    Guarded<Vec3f> m_backgroundTop, m_backgroundBottom;
    std::atomic<bool> m_effectsAllowed = true;
    std::atomic<bool> m_gapFilling = false;
    std::atomic<bool> m_gapFillingAllowed = true;
    std::atomic<bool> m_superSampling = false;
    // The factors have usable values from the start, so turning a switch on is enough.
    std::atomic<unsigned> m_superSamplingFactor = 2;
    std::atomic<bool> m_downsampling = false;
    std::atomic<double> m_downsamplingFactor = 0.5;
    std::atomic<CoordColoringMode> m_coordColoringMode = CoordColoringMode::Off;
    std::atomic<OcclusionMode> m_occlusionMode = OcclusionMode::Off;
};

} // namespace Yx3d
