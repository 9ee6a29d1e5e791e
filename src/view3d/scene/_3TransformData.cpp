/*
 * Keeps a node's matrix in step with the model object or camera that it observes, and hands out
 * the inverse. A notification comes in at `changedNotify`, goes through `follow`, which takes the
 * scene lock when it is needed, and ends in `setTrafoOut`. The inverse is worked out on demand and
 * cached beside its matrix under a spin lock.
 */
#include "view3d/scene/_3TransformData.h"

#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "storage/ModelInFormat.h"
#include "view3d/camera/Camera.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {

using Yx::ExecReturn;

namespace {

Mat4f inverseOf(Mat4f matrix)
{
    // The rigid inversion holds only for axes of length one, so a scaled matrix takes the general
    // one. With a scale of 2 a row's squared length is 4, which is 3 off.
    if (hasScaling(matrix))
        return matrix.inverted();
    matrix.invertRigid();
    return matrix;
}

bool isInAnyTree(const _3TransformData& data)
{
    return std::ranges::any_of(data.extractSharedObjects(),
                               [](const auto& node) { return node->getParent() != nullptr; });
}

/// As a rule the matrix only follows an object of the model, which marks the model itself.
bool isStoredInModel(const _3TransformData& data)
{
    const auto holder = dynamicCast<Yx::Object>(data.getHost(0));
    return data.getNumHosts() > 1 || (holder && holder->getParent());
}

} // namespace

bool hasScaling(const Mat4f& matrix)
{
    const auto scales = [&](size_t axis) {
        // A scale of 1.0002 gives 1.0004 squared and still passes as rigid, while 1.0003 gives
        // 1.0006 and counts as scaling.
        return std::abs(double(matrix.getRow(axis).squaredLength() - 1)) >= 0.0005;
    };
    return scales(0) || scales(1) || scales(2);
}

void _3TransformData::setTrafoOut(const Mat4f& matrix, const Yx::Sender& sender)
{
    // Compared before the write, since afterwards the two would be equal. An unchanged matrix is
    // still set but leaves the model unmarked.
    const bool changed = getTrafoOut() != matrix;
    set(Transformation, matrix, {.who = sender.who ? sender.who : this, .except = sender.except, .info = sender.info});
    if (const auto model = changed && isStoredInModel(*this) ? Yx::Models::theContext() : nullptr)
        model->setModified(true);
}

Mat4f _3TransformData::getTrafoIn() const
{
    const Mat4f out = getTrafoOut();
    std::scoped_lock lock(m_inverseLock);
    if (out != m_inverted) {
        m_inverted = out;
        m_inverse = inverseOf(out);
    }
    return m_inverse;
}

void _3TransformData::setTrafoIn(const Mat4f& matrix)
{
    const Mat4f out = inverseOf(matrix);
    setTrafoOut(out);
    std::scoped_lock lock(m_inverseLock);
    // If another thread writes the attribute before this point, `out` no longer matches it, and
    // `getTrafoIn` inverts afresh.
    m_inverted = out;
    m_inverse = matrix;
}

Result _3TransformData::readFrom(Yx::ModelInFormat& in)
{
    std::optional<Mat4f> legacy;
    const Result result = in.readRecords([&](std::string_view keyword) {
        return keyword == "Trafo" ? in.read(legacy.emplace()) : readRecord(in, keyword);
    });
    // Stored only after the records are read, so the old keyword wins wherever it stands in the
    // file. After a severe error it is dropped.
    if (legacy && !isSevere(result))
        attr(Transformation).store(*legacy);
    return result;
}

ExecReturn _3TransformData::changedNotify(const Yx::Notification& change)
{
    if (isA<_3TransformData>(change.container) && change.token == Transformation) {
        updateViews(true);
        return ExecReturn::Done;
    }

    if (const auto* folder = dynamicCast<Yx::Transform>(change.container)) {
        if (change.token == Yx::Transform::Transformation)
            return follow(change, [&] { return Mat4f(folder->get(Yx::Transform::Transformation)); });
    } else if (auto* camera = dynamicCast<Camera>(change.container)) {
        if (change.token == Camera::CameraTransform)
            return follow(
                change, [&] { return camera->getMatIn(); }, camera);
        if (change.action == Yx::Message::Remove) {
            for (const auto& node : extractSharedObjects())
                node->remove();
            return ExecReturn::Done;
        }
    } else if (const auto* point = dynamicCast<Yx::Object2d>(change.container)) {
        // A move that carries this restriction is taken as handled, and the matrix stays as it is.
        if (change.token == Yx::Object2d::Position && change.lookupNotifyInfo<Yx::InfoNotifyRestriction>())
            return ExecReturn::Done;
        if (change.token == Yx::Object2d::Position)
            return follow(change, [&] { return Mat4f::translation(Vec3f(point->get(Yx::Object2d::Position))); });
    }
    return Base::changedNotify(change);
}

ExecReturn _3TransformData::follow(const Yx::Notification& change, const std::function<Mat4f()>& readMatrix,
                                   Yx::Observer* who)
{
    // The lock keeps the passes of one frame from seeing two places. The matrix is read under it, so the last one wins.
    std::optional<AllocScene> scenes;
    if (isInAnyTree(*this) && !Yx::holdsSceneLock() && !AllocScene::areViewersLocked()) {
        // With the model lock held, the scene locks are not taken here. The change is passed on
        // instead, and the matrix is not read yet.
        if (Yx::holdsModelLock())
            return Yx::deferToModelThread(change, *this);
        scenes.emplace(nullptr, AllocScene::getWriteContext());
    }
    setTrafoOut(readMatrix(), {.who = who});
    return ExecReturn::Done;
}

} // namespace Yx3d
