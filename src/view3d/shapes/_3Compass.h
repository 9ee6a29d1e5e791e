#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// The axis tripod in a corner of every view. It hangs below the camera, but no walk draws it: the view calls
/// `drawExternally` after the scene, on its render thread, through the `ViewCompass` that this folder makes for each
/// scene that a view makes. The settings work on any thread and ask for no frame.
class _3Compass : public _3Object {
    KW_CLASS(_3Compass, _3Object)
public:
    enum COMPASS_ALIGNMENT { LowerLeft = 0, LowerRight = 1, UpperLeft = 2, UpperRight = 3 };
    enum DESIGN_MODE { PlainShafts = 0, TaperedShafts = 1 };

    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    /// The compass of that scene; null when there is none and none is, or can be, made.
    static _3Compass* getDefaultInstance(_3Root* root, bool create);
    /// One switch for all views. Only the view of `root`, if any, is asked for a new frame.
    static bool isDefaultInstanceVisible(const _3Root* root = nullptr);
    static void setDefaultInstanceVisible(_3Root* root, bool visible);

    /// A copy takes the alignment and the scale factor, but not the design.
    void init(CreateType type, const Yx::AttrContainer* source) override;

    COMPASS_ALIGNMENT getAlignment() const { return m_alignment; }
    void setAlignment(COMPASS_ALIGNMENT alignment) { m_alignment = alignment; }
    DESIGN_MODE getDesignMode() const { return m_designMode; }
    void setDesignMode(DESIGN_MODE mode) { m_designMode = mode; }
    float getScaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float factor) { m_scaleFactor = factor; }

    int draw3d(Draw3dInfo&) override { return Visit::Continue; }
    /// Also draws the frame rate, if the scene wants it.
    void drawExternally(Draw3dInfo& info);

private:
    void drawCompass(Draw3dInfo& info);

    std::atomic<COMPASS_ALIGNMENT> m_alignment = LowerLeft;
    std::atomic<DESIGN_MODE> m_designMode = TaperedShafts;
    std::atomic<float> m_scaleFactor = 1;
};

} // namespace Yx3d
