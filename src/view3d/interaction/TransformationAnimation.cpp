/*
 * Plays an object's change from one transformation to another when the animation is destroyed, so
 * both transformations, the centre and the timing must be set before that. Each end is reduced to
 * seven numbers, the centre's position, three scale factors and an angle, which the frames
 * interpolate by the clock and assemble into a matrix again. In the matrix products the left
 * factor acts first. The destroying thread sleeps between frames and is blocked until the last
 * one.
 */
#include "view3d/interaction/TransformationAnimation.h"

#include "base/Log.h"
#include "model/Exception.h"
#include "view3d/scene/_3Object.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <thread>

namespace Yx3d {
namespace {

/// The rotation of a transformation's 3 x 3 part, and its scale, without the translation.
struct Split {
    explicit Split(const Mat4f& matrix)
    {
        matrix.decompose(scale, rotation);
        // Leaves a pure turn, so that rotations can be multiplied and inverted without a shift
        // creeping in.
        rotation.setTranslation({});
    }

    Mat4f scale, rotation;
};

/// Runs from 0 to 1 with a slope of 0.01 at both ends.
float eased(float share)
{
    // A share of 0.25 gives x = -0.25 and about 0.157, so the motion lags at first; a share of 0.5
    // gives 0.5.
    const float x = share - 0.5f;
    return 1.495f * x - 1.98f * x * x * x + 0.5f;
}

} // namespace

TransformationAnimation::TransformationAnimation(SmartPtr<OglViewer> view, SmartPtr<_3Object> object)
    : m_view(std::move(view)), m_object(std::move(object))
{}

TransformationAnimation::~TransformationAnimation()
{
    // An exception that leaves a destructor ends the program. After a LockingException the
    // remaining frames are dropped and the object stays where the last written frame put it.
    try {
        play();
    } catch (const Yx::LockingException& error) {
        log(LogLevel::Warning, String("The animation of a transformation stopped: ") + error.what());
    }
}

TransformationAnimation::Params TransformationAnimation::getTrafoParams(const Vec3f& translation, const Vec3f& scale,
                                                                        float angle)
{
    return {translation.x, translation.y, translation.z, scale.x, scale.y, scale.z, angle};
}

TransformationAnimation::Params TransformationAnimation::computeAnimationStep() const
{
    Params step;
    for (size_t i = 0; i < step.size(); ++i)
        step[i] = m_end[i] - m_start[i];
    return step;
}

void TransformationAnimation::play()
{
    if (!m_trafoStart || !m_trafoEnd || !m_object || !m_view)
        return;
    // With the centre's offset in front, the translation of each product is the place to which the
    // centre is carried.
    const Mat4f aroundCentre = Mat4f::translation(m_rotationCenter);
    const Mat4f startAtCentre = aroundCentre * *m_trafoStart, endAtCentre = aroundCentre * *m_trafoEnd;
    const Split start(startAtCentre), end(endAtCentre);

    // The turn that leads on from the start's rotation: inverse(start) * end. From 30 to 90
    // degrees about one axis, this is 60 degrees about it.
    Mat4f fromStartToEnd = start.rotation;
    fromStartToEnd.invertRigid();
    fromStartToEnd *= end.rotation;
    const Vec4f axisAngle = fromStartToEnd.getAxisAngle();
    m_rotationAxis = axisAngle.xyz();

    {
        // This lock has to end with the block, before the frames take the write context.
        const AllocScene lock(m_view, AllocScene::getReadContext());
        m_start = getTrafoParams(startAtCentre.getTranslation(), {start.scale[0], start.scale[5], start.scale[10]}, 0);
        m_end = getTrafoParams(endAtCentre.getTranslation(), {end.scale[0], end.scale[5], end.scale[10]}, axisAngle.w);
    }
    doAnimation();
}

void TransformationAnimation::doAnimation()
{
    const Params step = computeAnimationStep();
    if (std::ranges::all_of(step, [](float delta) { return std::abs(delta) <= 1.1920929e-7f; })) {
        m_view->abortRender();
        m_view->update(true);
        return;
    }
    // 30 frames a second for 0.6 s give 18 frames with pauses of 33 ms. This is an upper limit: if
    // drawing is slow, the clock ends the loop earlier.
    const int frames = int(std::lround(m_fps * m_duration));
    if (frames <= 0)
        return;

    using Clock = std::chrono::steady_clock;
    std::optional<BlockIdleDraw> noRefinement(std::in_place, m_view);
    const auto begin = Clock::now();
    const auto duration = std::chrono::milliseconds(int(m_duration * 1000));
    const auto pause = std::chrono::milliseconds(std::lround(1000 / m_fps));
    for (int frame = 0; frame < frames; ++frame) {
        // The first frame shows the start, and the last one the end, however the time went.
        const double elapsed =
            double((Clock::now() - begin).count()) / double(std::chrono::nanoseconds(duration).count());
        double share = frame == 0 ? 0 : std::clamp(elapsed, 0.0, 1.0);
        const bool last = frame == frames - 1 || elapsed > 1;
        if (last)
            share = 1;

        const float remaining = 1 - eased(float(share));
        Params params;
        for (size_t i = 0; i < params.size(); ++i)
            params[i] = m_end[i] - remaining * step[i];
        setTrafoParams(params);

        // The block on idle drawing is lifted before the last update, so that it no longer holds
        // for the final picture.
        if (last)
            noRefinement.reset();
        m_view->abortRender();
        m_view->update(true);
        if (last)
            break;
        std::this_thread::sleep_for(pause);
    }
}

void TransformationAnimation::setTrafoParams(const Params& params)
{
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    const Mat4f start = Split(Mat4f::translation(m_rotationCenter) * *m_trafoStart).rotation;
    Mat4f turn;
    if (Vec3f axis = m_rotationAxis; axis.normalize())
        turn.setRotation(axis, params[6]);
    // Brings the centre to the origin, scales and turns there, then moves it to its interpolated
    // place. At the full angle, start * turn equals the end's rotation.
    const Mat4f trafo = Mat4f::translation(-m_rotationCenter) * Mat4f::scaling({params[3], params[4], params[5]}) *
                        start * turn * Mat4f::translation({params[0], params[1], params[2]});
    m_object->setDTrafoOut(Mat4d<double>(trafo));
}

} // namespace Yx3d
