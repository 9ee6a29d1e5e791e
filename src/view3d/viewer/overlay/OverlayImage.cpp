/*
 * Draws, hit-tests and fades a tree of overlay buttons. A mouse event goes to the children first,
 * each level turning the point into its own coordinates. It then sets the display and operation
 * states, which together choose one of four pictures, and may start a fade that runTimerUpdate
 * carries on by the clock. A change of picture, state or alpha sets m_imageChanged, which the
 * owner of the root reads and clears to decide on a redraw. Child lists are copied, changed and
 * stored whole, so a loop runs over its own snapshot.
 */
#include "view3d/viewer/overlay/OverlayImage.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/Command.h"
#include "model/Timer.h"
#include "storage/ImageIO.h"
#include "view3d/material/_3Texture.h"

#include <ranges>

namespace Yx3d {
namespace {

enum PictureIndex { On, Off, HoveredOn, HoveredOff };

} // namespace

OverlayImage::OverlayImage(const Params& params) : m_params(params)
{
    initTextures();
}

void OverlayImage::initTextures()
{
    // An empty name takes over a picture loaded earlier, so the order of the calls matters:
    // HoveredOff needs HoveredOn settled first. With names for On and HoveredOn only, Off shows On
    // and HoveredOff shows HoveredOn. Without a name, On stays empty.
    const auto load = [&](PictureIndex index, PictureIndex substitute) {
        const String& name = m_params.pictures[index];
        m_pictures[index] = name.isEmpty() ? m_pictures[substitute] : loadPicture(name);
    };
    load(On, On);
    load(Off, On);
    load(HoveredOn, On);
    load(HoveredOff, HoveredOn);
    // The On picture alone sets the size for all four. A 32 x 32 picture with a border of 5 gives
    // an m_size of 42 x 42; with no picture, the border leaves 10 x 10.
    setInternalImageSize(m_pictures[On].image ? m_pictures[On].image->getSize() : Vec2i());
}

OverlayImage::~OverlayImage()
{
    // A child can outlive its parent through another SmartPtr, and m_parent is a plain pointer
    // that would dangle.
    for (const auto& child : getChildren())
        child->m_parent = nullptr;
}

OverlayImage::Picture OverlayImage::loadPicture(const String& name)
{
    const auto image = Yx::ImageIO::loadImageFromResource(name.utf8());
    if (!image)
        return {};
    const auto texture = make<_3Texture>();
    // The texture gets a copy with power-of-two sides, while the unpadded image is kept for the
    // alpha test in hitOpaque.
    texture->setImage(image->create2PowerEmbeddedCopy(), TextureFlag::NoMipmaps);
    return {image, texture};
}

size_t OverlayImage::getImageIndex() const
{
    const bool on = m_operationState == ACTIVATED;
    return m_displayState == MOUSE_OVER ? (on ? HoveredOn : HoveredOff) : (on ? On : Off);
}

void OverlayImage::addChild(OverlayImage* child)
{
    if (!child || child->m_parent == this)
        return;
    child->m_parent = this;
    child->updatePosition(m_size);
    auto children = getChildren();
    children.emplace_back(child);
    m_children = std::move(children);
}

void OverlayImage::rmChild(const OverlayImage* child)
{
    auto children = getChildren();
    const auto found = std::ranges::find(children, child, &SmartPtr<OverlayImage>::get);
    if (found == children.end())
        return;
    (*found)->m_parent = nullptr;
    children.erase(found);
    m_children = std::move(children);
}

void OverlayImage::updatePosition(Vec2i parentSize)
{
    const POSITION_ALIGNMENT corner = m_alignment;
    const bool right = corner == TOP_RIGHT || corner == BOTTOM_RIGHT, top = corner == TOP_LEFT || corner == TOP_RIGHT;
    // With the default TOP_LEFT and (10, -80) in a parent of 800 x 600, this gives (10, 520).
    m_localPosition = getAlignmentPosition() + Vec2i(right ? parentSize.x : 0, top ? parentSize.y : 0);
}

Vec2i OverlayImage::getAbsPosition() const
{
    const OverlayImage* parent = m_parent;
    return getLocPosition() + (parent ? parent->getAbsPosition() : Vec2i());
}

void OverlayImage::draw(Draw3dInfo& info) const
{
    iRender3D* renderer = info.getRenderer3D();
    if (!renderer)
        return;
    if (_3Texture* texture = currentPicture().texture) {
        const auto [x, y] = getAbsInternalImagePosition();
        const auto [width, height] = getInternalImageSize();
        const AlphaBlending blending(*renderer);
        renderer->drawTexturedRect2d(texture, {0, 0, width, height}, {x, y + height, x + width, y}, m_alpha);
    }
    const auto children = getChildren();
    // Drawn backwards, so the child added first ends up on top.
    for (const auto& child : children | std::views::reverse)
        child->draw(info);
}

Rect OverlayImage::getTextureVisibleRect() const
{
    const _3Texture* texture = currentPicture().texture;
    const auto handle = texture ? texture->getTextureHandle() : nullptr;
    const Vec2i size = handle ? handle->getLevelSize() : Vec2i();
    return {0, size.y, size.x, 0};
}

// The mouse

bool OverlayImage::hitImage(Vec2i point) const
{
    return Rect{0, 0, m_size.x, m_size.y}.contains(calcInternalPos(point));
}

bool OverlayImage::hitOpaque(Vec2i point) const
{
    const Yx::Image* image = currentPicture().image;
    const Vec2i inside = calcInternalPos(point) - border();
    // Image rows count from the top but inside.y from the bottom: in a picture 32 high, 0 reads
    // row 31.
    return image && hitImage(point) && image->getColor(inside.x, image->getHeight() - 1 - inside.y).a != 0;
}

bool OverlayImage::isClickableAt(Vec2i point) const
{
    const auto isClickable = [&](const auto& child) { return child->isClickableAt(calcInternalPos(point)); };
    return hitOpaque(point) || std::ranges::any_of(getChildren(), isClickable);
}

bool OverlayImage::onMouseMove(unsigned flags, Vec2i point)
{
    for (const auto& child : getChildren())
        child->onMouseMove(flags, calcInternalPos(point));

    changeDisplayState(hitOpaque(point) ? MOUSE_OVER : hitImage(point) ? MOUSE_NEAR : MOUSE_OUTSIDE);
    // Only the root reacts to near and outside. An image under the mouse brings its parent, with
    // all that parent's children, to full alpha at once.
    OverlayImage* parent = m_parent;
    if (m_displayState == MOUSE_OVER)
        (parent ? parent : this)->changeFadingState(FADING_IN, true);
    else if (!parent)
        changeFadingState(m_displayState == MOUSE_NEAR ? FADING_IN : FADING_OUT, false);
    return false;
}

bool OverlayImage::onLButtonDown(unsigned flags, Vec2i point)
{
    for (const auto& child : getChildren())
        child->onLButtonDown(flags, calcInternalPos(point));
    if (hitOpaque(point))
        executeImagePressed();
    return false;
}

// States

void OverlayImage::executeImagePressed()
{
    changeOperationState(m_operationState == ACTIVATED ? DEACTIVATED : ACTIVATED);
}

void OverlayImage::changeOperationState(OPERATION_STATE state)
{
    if (m_operationState.exchange(state) != state)
        setImageChanged(true);
}

void OverlayImage::deactivateChildren(const OverlayImage* except)
{
    for (const auto& child : getChildren()) {
        if (child != except)
            child->changeOperationState(DEACTIVATED);
    }
}

void OverlayImage::deactivateSiblings()
{
    if (OverlayImage* parent = m_parent)
        parent->deactivateChildren(this);
}

void OverlayImage::changeDisplayState(DISPLAY_STATE state)
{
    // Textures are compared, not states, so going from outside to near, or hovering with a shared
    // fallback picture, asks for no redraw.
    const _3Texture* before = currentPicture().texture;
    m_displayState = state;
    if (currentPicture().texture != before)
        setImageChanged(true);
}

bool OverlayImage::hasImageChanged() const
{
    return m_imageChanged || std::ranges::any_of(getChildren(), &OverlayImage::hasImageChanged);
}

void OverlayImage::setImageChanged(bool changed)
{
    m_imageChanged = changed;
    for (const auto& child : getChildren())
        child->setImageChanged(changed);
}

// Fading

void OverlayImage::changeAlpha(float alpha)
{
    if (m_alpha.exchange(alpha) != alpha)
        setImageChanged(true);
}

void OverlayImage::changeFadingState(FADING_STATE state, bool immediate)
{
    for (const auto& child : getChildren())
        child->changeFadingState(state, immediate);

    const bool in = state == FADING_IN;
    const float from = in ? getMinAlpha() : getMaxAlpha(), to = in ? getMaxAlpha() : getMinAlpha();
    // Equal limits end here as well, which keeps the division below from dividing by zero.
    if (immediate || from == to || m_alpha == to) {
        changeAlpha(to);
        m_fadingState = NOT_FADING;
    } else if (std::exchange(m_fadingState, state) != state) {
        // Reached only when the direction is new, so repeated mouse moves do not restart a fade.
        // The start is set back by the part already done: between 0.2 and 1, an alpha of 0.6 gives
        // 0.5, and a fade-in of 1.5 s counts as begun 0.75 s ago. A fade-out of 1.5 s with a delay
        // of 1 s begins 0.25 s from now.
        const double done = (m_alpha - from) / (to - from);
        m_fadeStartTime = Yx::Timer::now() + (in ? -done * m_params.fadeInDuration
                                                 : m_params.fadeOutDelay - done * m_params.fadeOutDuration);
    }
}

void OverlayImage::advanceFading()
{
    const bool in = m_fadingState == FADING_IN;
    const double elapsed = Yx::Timer::now() - m_fadeStartTime;
    // The start still lies ahead. m_fadingState stays as it is, so the timer goes on.
    if (elapsed < 0)
        return;
    const double duration = in ? m_params.fadeInDuration : m_params.fadeOutDuration;
    // A duration of 0 gives 1 without a division. At 1, std::lerp returns its end value exactly,
    // which the == in isFadedIn and isFadedOut relies on.
    const float done = elapsed < duration ? float(elapsed / duration) : 1;
    // A fade-out that began half-way holds its alpha until the line comes down to it.
    changeAlpha(in ? std::max(getAlpha(), std::lerp(getMinAlpha(), getMaxAlpha(), done))
                   : std::min(getAlpha(), std::lerp(getMaxAlpha(), getMinAlpha(), done)));
    if (done == 1)
        m_fadingState = NOT_FADING;
}

bool OverlayImage::runTimerUpdate()
{
    bool fading = false;
    for (const auto& child : getChildren())
        fading |= child->runTimerUpdate();
    // advanceFading takes any state but FADING_IN for a fade-out, so it must not run at rest.
    if (m_fadingState != NOT_FADING)
        advanceFading();
    return fading || m_fadingState != NOT_FADING;
}

bool OverlayImage::isFadedIn() const
{
    return m_alpha == getMaxAlpha() && std::ranges::all_of(getChildren(), &OverlayImage::isFadedIn);
}

bool OverlayImage::isFadedOut() const
{
    return m_alpha == getMinAlpha() && std::ranges::all_of(getChildren(), &OverlayImage::isFadedOut);
}

bool OverlayImage::isTimerUpdateNecessary() const
{
    return m_fadingState != NOT_FADING || std::ranges::any_of(getChildren(), &OverlayImage::isTimerUpdateNecessary);
}

CommandOverlayImage::CommandOverlayImage(const Params& params)
    : OverlayImage(params), m_activatedCommand(params.activatedCommand), m_deactivatedCommand(params.deactivatedCommand)
{
    // The base constructor takes the first state straight from the params, without
    // changeOperationState, so its command has to be run here.
    executeCommand();
}

void CommandOverlayImage::changeOperationState(OPERATION_STATE state)
{
    // The state is stored first, because executeCommand picks the command by reading it back.
    Base::changeOperationState(state);
    executeCommand();
}

void CommandOverlayImage::executeCommand() const
{
    const String& id = getOperationState() == ACTIVATED ? m_activatedCommand : m_deactivatedCommand;
    if (!id.isEmpty())
        Yx::UIDispatcher::run(id);
}

} // namespace Yx3d
