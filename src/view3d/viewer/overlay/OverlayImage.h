#pragma once

#include "base/BaseNode.h"
#include "base/Guarded.h"
#include "base/String.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <array>
#include <vector>

namespace Yx {
class Image;
}

namespace Yx3d {

class _3Texture;
class Draw3dInfo;

/// A button over a view's picture: on or off, fading in as the mouse comes near, and clickable where its picture is
/// not transparent. With children it is a group. Pixels count from the bottom left of the parent, or of the view.
/// The UI thread changes it while the render thread draws it.
class OverlayImage : public BaseNode {
    KW_CLASS(OverlayImage, BaseNode)
public:
    enum OPERATION_STATE { ACTIVATED = 0, DEACTIVATED = 1 };
    enum DISPLAY_STATE { MOUSE_OUTSIDE = 0, MOUSE_NEAR = 1, MOUSE_OVER = 2 };
    enum FADING_STATE { NOT_FADING = 0, FADING_IN = 1, FADING_OUT = 2 };
    enum POSITION_ALIGNMENT { TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_LEFT = 2, BOTTOM_RIGHT = 3 };

    static constexpr Vec2i DefaultPosition{10, -80};

    /// Times are seconds.
    struct Params {
        /// Resource names: on, off, on under the mouse, off under the mouse. Without a name the last is like the
        /// third, and the others are like the first.
        std::array<String, 4> pictures{};
        float minAlpha = 0.2f, maxAlpha = 1;
        POSITION_ALIGNMENT alignment = TOP_LEFT;
        Vec2i position = DefaultPosition; ///< From that corner of the parent to the button's bottom left corner.
        double fadeInDuration = 1.5, fadeOutDuration = 1.5, fadeOutDelay = 1;
        OPERATION_STATE operationState = DEACTIVATED;
        DISPLAY_STATE displayState = MOUSE_OUTSIDE;
        int borderSize = 5; ///< Around the picture. The mouse counts as near in it.
    };

    explicit OverlayImage(const Params& params);
    ~OverlayImage() override;

    /// Null, and a child that it has, are ignored.
    void addChild(OverlayImage* child);
    void rmChild(const OverlayImage* child);
    std::vector<SmartPtr<OverlayImage>> getChildren() const { return m_children; }

    /// With the border.
    Vec2i getSize() const { return m_size; }
    int getBorderSize() const { return m_params.borderSize; }
    Vec2i getLocPosition() const { return m_localPosition; }
    /// These two take effect with the next `updatePosition`.
    void setAlignmentPosition(Vec2i position) { m_alignmentPosition = position; }
    void setPosAlignment(POSITION_ALIGNMENT alignment) { m_alignment = alignment; }
    Vec2i getAlignmentPosition() const { return m_alignmentPosition; }
    POSITION_ALIGNMENT getPosAlignment() const { return m_alignment; }
    void updatePosition(Vec2i parentSize);

    OPERATION_STATE getOperationState() const { return m_operationState; }
    virtual void changeOperationState(OPERATION_STATE state);
    DISPLAY_STATE getDisplayState() const { return m_displayState; }

    float getAlpha() const { return m_alpha; }
    float getMinAlpha() const { return m_params.minAlpha; }
    float getMaxAlpha() const { return m_params.maxAlpha; }
    void changeAlpha(float alpha);
    // These speak for the children too.
    bool isFadedIn() const;
    bool isFadedOut() const;
    bool isTimerUpdateNecessary() const;
    bool hasImageChanged() const;
    void setImageChanged(bool changed);

    /// In pixel space.
    virtual void draw(Draw3dInfo& info) const;
    /// Follows the clock. True while anything is still fading.
    virtual bool runTimerUpdate();
    /// The part of the current texture that is shown, with y upwards.
    virtual Rect getTextureVisibleRect() const;

    // None of these keeps an event from others, so all return false.
    bool onLButtonDown(unsigned flags, Vec2i point);
    bool onMouseMove(unsigned flags, Vec2i point);
    virtual bool onMouseWheel(unsigned /*flags*/, int /*delta*/, Vec2i /*point*/) { return false; }
    /// Whether a click there would press it, or one of its children.
    bool isClickableAt(Vec2i point) const;

protected:
    /// Toggles the state.
    virtual void executeImagePressed();
    void deactivateChildren(const OverlayImage* except);
    void deactivateSiblings();

    void setInternalImageSize(Vec2i size) { m_size = size + border() * 2; }
    Vec2i getInternalImageSize() const { return m_size - border() * 2; }
    /// In the view.
    Vec2i getAbsInternalImagePosition() const { return getAbsPosition() + border(); }

private:
    struct Picture {
        SmartPtr<Yx::Image> image;
        SmartPtr<_3Texture> texture;
    };

    static Picture loadPicture(const String& name);
    void initTextures();
    size_t getImageIndex() const;
    const Picture& currentPicture() const { return m_pictures[getImageIndex()]; }
    Vec2i border() const { return {m_params.borderSize, m_params.borderSize}; }
    Vec2i getAbsPosition() const;
    Vec2i calcInternalPos(Vec2i point) const { return point - getLocPosition(); }
    bool hitImage(Vec2i point) const;
    bool hitOpaque(Vec2i point) const;
    void changeDisplayState(DISPLAY_STATE state);
    void changeFadingState(FADING_STATE state, bool immediate);
    void advanceFading();

    const Params m_params;
    std::array<Picture, 4> m_pictures;
    Vec2i m_size;
    Guarded<std::vector<SmartPtr<OverlayImage>>> m_children;
    std::atomic<OverlayImage*> m_parent = nullptr;

    std::atomic<POSITION_ALIGNMENT> m_alignment = m_params.alignment;
    Guarded<Vec2i> m_alignmentPosition = m_params.position, m_localPosition;
    std::atomic<OPERATION_STATE> m_operationState = m_params.operationState;
    std::atomic<DISPLAY_STATE> m_displayState = m_params.displayState;
    std::atomic<float> m_alpha = m_params.minAlpha;
    FADING_STATE m_fadingState = NOT_FADING;
    double m_fadeStartTime = 0; ///< When a fade over the whole range would have begun.
    bool m_imageChanged = true;
};

/// A button that runs a command for each state that it is put in, its first state included.
class CommandOverlayImage : public OverlayImage {
    KW_CLASS(CommandOverlayImage, OverlayImage)
public:
    struct Params : OverlayImage::Params {
        String activatedCommand{}, deactivatedCommand{};
    };

    explicit CommandOverlayImage(const Params& params);

    /// Runs the command even when the state stays.
    void changeOperationState(OPERATION_STATE state) override;
    /// Commands that are unknown or not enabled are ignored.
    void executeCommand() const;

private:
    const String m_activatedCommand, m_deactivatedCommand;
};

} // namespace Yx3d
