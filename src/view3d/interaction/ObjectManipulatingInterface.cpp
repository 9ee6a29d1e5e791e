/*
 * Finds out where an object stands from whichever attributes place it, writes a new transform back
 * into them, and can restore the values they had before. Taking up an object settles whether it
 * may move or turn, reads its transform and keeps the values as the start; a new drag renews that
 * start. Each commit writes the attributes and then reads them again, so the cached transform
 * follows what they really hold. A matrix attribute takes precedence; without one the transform is
 * put together from position, normal and rotation angle, and a commit takes it apart in the
 * reverse way.
 */
#include "view3d/interaction/ObjectManipulatingInterface.h"

#include "model/AllocMain.h"
#include "model/DlgBase.h"
#include "model/Models.h"
#include "model/ObjectNames.h"
#include "model/Shapes.h"
#include "model/Transform.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/ManipulatingHandlerBehaviour.h"
#include "view3d/scene/AxisAngle.h"
#include "view3d/scene/_3DataContainer.h"
#include "view3d/scene/_3Object.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
// The direction that an object's normal has before it is tilted. Reading and committing both
// measure the rotation angle about it, so they have to use the same one.
constexpr Vec3d<double> Up(0, 0, 1);

std::optional<Matrix> readMatrix(const Yx::Attribute* attribute)
{
    if (const auto* precise = dynamicCast<Yx::Attr<Matrix>>(attribute))
        return precise->get();
    if (const auto* single = dynamicCast<Yx::Attr<Mat4f>>(attribute))
        return Matrix(single->get());
    return std::nullopt;
}

// An attribute of neither type keeps its value, and the caller is not told. A single precision
// attribute rounds the matrix, so reading it back can give slightly different numbers.
void writeMatrix(Yx::Attribute* attribute, const Matrix& value)
{
    if (auto* precise = dynamicCast<Yx::Attr<Matrix>>(attribute))
        precise->setValue(value);
    else if (auto* single = dynamicCast<Yx::Attr<Mat4f>>(attribute))
        single->setValue(Mat4f(value));
}

bool isStationOfProjectCloud(const Yx::Object* object)
{
    const Yx::AllocMain lock;
    const auto* node = dynamicCast<_3Object>(object);
    // The pointer is held in a variable so that the mirrored object outlives the cast and the
    // question below.
    const SmartPtr<Yx::Object> mirrored = node ? node->getCorrespondingYXObject() : nullptr;
    const auto* scan = dynamicCast<Yx::PtSetObject>(mirrored ? mirrored.get() : object);
    return scan && scan->isPlacedWithProjectCloud();
}

/// What a change of the transform changes, named as the Properties name it.
const char* changedPart(const Matrix& from, const Matrix& to)
{
    // Scale is tested first, because a scaled row also differs from its old value and would pass
    // for a turn. A row going from (1, 0, 0) to (2, 0, 0) changes its length and is a scale; one
    // going to (0, 1, 0) keeps it and is a turn. The tolerance absorbs the rounding that a turn
    // leaves in the lengths.
    for (size_t row = 0; row < 3; ++row) {
        if (std::abs(to.getRow(row).length() - from.getRow(row).length()) > 1e-9)
            return "Scale";
    }
    for (size_t row = 0; row < 3; ++row) {
        if (to.getRow(row) != from.getRow(row))
            return "Rot. Angle";
    }
    return "Position";
}

} // namespace

bool ObjectManipulatingInterface::isTheWholeModel(const Yx::Object* object)
{
    return isA<Yx::RootObject>(object);
}

ObjectManipulatingInterface::Freedom ObjectManipulatingInterface::freedomOf(Yx::Object* object)
{
    // A measurement's ends are where it measured, and its position attribute is never drawn.
    if (!object || isTheWholeModel(object) || isA<Yx::MeasureObject>(object))
        return Freedom::None;
    const Yx::AllocMain lock;
    const Yx::AttrContainer* attributes = attributesOf(object);
    const auto has = [&](const char* name) { return attributes && attributes->getAttrByName(name); };
    // A transformation counts only when it can be read as a matrix, while a normal or an axis
    // counts by its presence. A rotation attribute alone gives no freedom to turn, since
    // commitTransform writes the angle only together with a normal.
    if (readMatrix(has("Transformation") ? attributes->getAttrByName("Transformation") : nullptr) || has("Normal") ||
        has("Axis"))
        return Freedom::MovesAndTurns;
    return has("Position") ? Freedom::Moves : Freedom::None;
}

String ObjectManipulatingInterface::whyItStays(Yx::Object* object, bool turning)
{
    if (isTheWholeModel(object))
        return "the whole model is selected, which does not move here; a click on an object selects it.";
    // Asked before the freedom, which goes by the attributes alone and knows nothing of stations
    // that keep their place.
    if (isStationOfProjectCloud(object))
        return Yx::PtSetObject::PlacedWithProjectCloud;
    const Freedom freedom = freedomOf(object);
    if (freedom == Freedom::MovesAndTurns || (freedom == Freedom::Moves && !turning))
        return {};
    const Yx::AllocMain lock;
    const String name = Yx::quotedName(*object);
    // Only a turn gets here with this freedom, as a move has already returned the empty answer.
    if (freedom == Freedom::Moves)
        return name + " has a place but no direction, so a turn leaves it as it is; Move Object moves it.";
    if (isA<Yx::MeasureObject>(object))
        return name + " stays between the points or objects that it measures and follows them; select one of those "
                      "objects to move it.";
    // The parent is suggested only when selecting it could help; the model's root cannot be moved
    // either.
    const auto parent = object->retainParent();
    if (!parent || isTheWholeModel(parent.get()))
        return name + " has no place of its own here; a click on another object selects it.";
    const String holder = Yx::quotedName(*parent);
    return name + " has no place of its own: " + holder + " places it; select " + holder + " to move it.";
}

ObjectManipulatingInterface& ManipulatingHandlerBehaviour::objManipulator()
{
    static ObjectManipulatingInterface state;
    return state;
}

// The attributes

Yx::AttrContainer* ObjectManipulatingInterface::getAttributeContainer() const
{
    return attributesOf(m_object.get());
}

Yx::AttrContainer* ObjectManipulatingInterface::attributesOf(Yx::Object* object)
{
    const Yx::AllocMain lock;
    auto* node = dynamicCast<_3Object>(object);
    if (!node)
        return object;
    // The mirrored object lives as long as the node that holds it.
    if (const auto mirrored = node->getCorrespondingYXObject())
        return mirrored.get();
    if (_3DataContainer* data = node->data(); data && data->getAttributes())
        return data->getAttributes();
    return object;
}

Yx::Attribute* ObjectManipulatingInterface::findAttr(const char* name) const
{
    const Yx::AttrContainer* container = m_object ? getAttributeContainer() : nullptr;
    return container ? container->getAttrByName(name) : nullptr;
}

Yx::Attribute* ObjectManipulatingInterface::getTransformationAttr() const
{
    return findAttr("Transformation");
}

Yx::Attribute* ObjectManipulatingInterface::getPositionAttr() const
{
    return findAttr("Position");
}

Yx::Attribute* ObjectManipulatingInterface::getRotationAttr() const
{
    return findAttr("Rotation");
}

Yx::Attribute* ObjectManipulatingInterface::getNormalAttr() const
{
    Yx::Attribute* normal = findAttr("Normal");
    return normal ? normal : findAttr("Axis");
}

bool ObjectManipulatingInterface::readVec3Attr(const Yx::Attribute* attribute, Vec3d<double>& value)
{
    if (const auto* precise = dynamicCast<Yx::Attr<Vec3d<double>>>(attribute))
        value = precise->get();
    else if (const auto* single = dynamicCast<Yx::Attr<Vec3f>>(attribute))
        value = Vec3d<double>(single->get());
    else
        return false;
    return true;
}

void ObjectManipulatingInterface::writeVec3Attr(Yx::Attribute* attribute, const Vec3d<double>& value)
{
    if (auto* precise = dynamicCast<Yx::Attr<Vec3d<double>>>(attribute))
        precise->setValue(value);
    else if (auto* single = dynamicCast<Yx::Attr<Vec3f>>(attribute))
        single->setValue(Vec3f(value));
}

// Reading and writing

void ObjectManipulatingInterface::setObject(Yx::Object* object, bool forceReread)
{
    // The model's own placement is not drawn by the views, so a change of it would be saved but never seen.
    if (isTheWholeModel(object))
        object = nullptr;
    const bool changed = object != m_object.get();
    if (changed) {
        m_object = object;
        // Both answers are worked out once for each object taken up. A forced reread of the same
        // object reads its transform again but keeps them.
        m_fixed = m_object && isStationOfProjectCloud(m_object.get());
        m_freedom = freedomOf(m_object.get());
    }
    if (changed || forceReread)
        m_refusalShown = false;
    if (m_object && (changed || forceReread))
        readObjectTransform();
    // Has to follow the read, because the start is copied from the transform and position just
    // read. A forced reread of the same object leaves the start alone, so Escape still goes back
    // to the earlier values.
    if (changed && m_object)
        keepStart();
}

void ObjectManipulatingInterface::keepStart()
{
    m_startTrafo = m_trafo;
    m_startPosition = m_position;
    m_startValues.clear();
    const Yx::AllocMain lock;
    for (Yx::Attribute* attribute : {getTransformationAttr(), getPositionAttr(), getNormalAttr(), getRotationAttr()}) {
        if (attribute)
            m_startValues.push_back({attribute, attribute->duplicate()});
    }
}

bool ObjectManipulatingInterface::isMovedSinceStart() const
{
    const Yx::AllocMain lock;
    // The comparison is by value, so an object dragged away and then exactly back counts as
    // unmoved, and so does one without any placing attribute.
    return std::ranges::any_of(m_startValues,
                               [](const StartValue& start) { return !start.attribute->isValueEqual(*start.value); });
}

void ObjectManipulatingInterface::readObjectTransform()
{
    const Yx::AllocMain lock;
    m_parentTrafo = Matrix();
    if (const auto parent = m_object ? m_object->retainParent() : nullptr) {
        // The gathering begins at the parent, so the object's own transform is not in the result.
        // Without a parent the matrix stays the identity.
        Yx::GatherTrafoOut gather;
        parent->parentVisitor(gather);
        m_parentTrafo = gather.getTrafo();
    }
    m_trafo = Matrix();
    m_position = {};

    if (const auto trafo = readMatrix(getTransformationAttr())) {
        m_trafo = *trafo;
        // The object's own matrix stands on the left, as vectors are rows here. An object at (1,
        // 0, 0) below a parent that is only shifted by (10, 0, 0) is at (11, 0, 0) in the world.
        m_worldPosition = (m_trafo * m_parentTrafo).getTranslation();
        return;
    }
    readVec3Attr(getPositionAttr(), m_position);
    m_worldPosition = m_position + m_parentTrafo.getTranslation();

    // Stays the identity for an object without a normal, which then only has its turn about the
    // vertical.
    Matrix tilt;
    if (Vec3d<double> normal; readVec3Attr(getNormalAttr(), normal))
        calcRotationBetweenVectors(tilt, Up, normal.normalized());
    const auto* rotation = dynamicCast<Yx::Attr<double>>(getRotationAttr());
    // The turn about the vertical comes first and the tilt onto the normal second. The third row
    // thus becomes the normal, which is where commitTransform takes it from: a normal of (1, 0, 0)
    // gives a third row of (1, 0, 0) whatever the angle.
    m_trafo = Matrix::rotation(Up, rotation ? rotation->get() : 0) * tilt;
    m_trafo.setTranslation(m_position);
    m_trafo[15] = 1;
}

void ObjectManipulatingInterface::commitTransform(const Mat4d<double>& newTrafo)
{
    if (m_fixed) {
        // Once for each drag, not for each of its moves.
        if (newTrafo != m_trafo && !std::exchange(m_refusalShown, true))
            Yx::SyncMessageBoxUserInform(String(changedPart(m_trafo, newTrafo)) + ": " +
                                         Yx::PtSetObject::PlacedWithProjectCloud);
        return;
    }
    // putBackStartValues takes the scene lock and the model lock in this same order; if one of the
    // two reversed it, they could block each other.
    const AllocScene sceneLock(nullptr, AllocScene::getReadContext());
    const auto model = Yx::Models::theRoot();
    {
        const Yx::AllocMain lock;
        // The calls before and after enclose the writes, so that the mark can tell them from
        // changes made by others. A write outside the pair would count as foreign and keep the
        // model modified after Escape.
        m_changes.beforeOwnChange(model.get());
        if (Yx::Attribute* transformation = getTransformationAttr()) {
            writeMatrix(transformation, newTrafo);
        } else {
            if (Yx::Attribute* position = getPositionAttr())
                writeVec3Attr(position, newTrafo.getTranslation());
            Yx::Attribute* normalAttr = getNormalAttr();
            const Vec3d<double> normal = newTrafo.getRow(2);
            if (normalAttr)
                writeVec3Attr(normalAttr, normal);
            Yx::Attribute* rotationAttr = getRotationAttr();
            if (normalAttr && rotationAttr) {
                // Undoes what readObjectTransform composes. Without its translation the matrix is
                // turn times tilt; levelling the normal back to vertical cancels the tilt and
                // leaves the turn alone. With a normal of (1, 0, 0) and an angle of 0.5, the
                // product is a turn by 0.5 about the vertical.
                Matrix turn = newTrafo;
                turn.setTranslation({});
                Matrix level;
                calcRotationBetweenVectors(level, normal.normalized(), Up);
                Vec4d<double> axisAngle;
                matrixToAxisAngle(turn * level, axisAngle);
                // The angle is kept about +z.
                if (axisAngle.z < 0)
                    axisAngle.w = -axisAngle.w;
                if (auto* angle = dynamicCast<Yx::Attr<double>>(rotationAttr))
                    angle->setValue(axisAngle.w);
            }
        }
        m_changes.afterOwnChange(model.get());
    }
    // Reads back what the attributes kept, which can be less than was asked for: without a matrix
    // attribute a scale is lost, and single precision rounds.
    readObjectTransform();
}

void ObjectManipulatingInterface::startDrag()
{
    keepStart();
    if (const auto model = Yx::Models::theRoot()) {
        const Yx::AllocMain lock;
        // The second argument records whether the model was unmodified, which decides whether
        // Escape may clear its modified state later.
        m_changes.remember(model.get(), !model->isModified());
    }
}

void ObjectManipulatingInterface::restoreStartTransform()
{
    const auto model = Yx::Models::theRoot();
    // Asked before the values go back and once more afterwards, so that a foreign change in either
    // period leaves the model marked as modified.
    const bool onlyTheDragChanged = m_changes.onlyItChanged(model.get());
    // Commits never write to a fixed station, so there is nothing of the drag to take back.
    if (!m_fixed)
        putBackStartValues();
    readObjectTransform();
    if (onlyTheDragChanged && m_changes.onlyItChanged(model.get()))
        model->setModified(false);
}

void ObjectManipulatingInterface::putBackStartValues()
{
    const AllocScene sceneLock(nullptr, AllocScene::getReadContext());
    const auto model = Yx::Models::theRoot();
    const Yx::AllocMain lock;
    m_changes.beforeOwnChange(model.get());
    for (const StartValue& start : m_startValues) {
        // An attribute that still has its start value is passed over, so no change is announced
        // for it.
        if (start.attribute->isValueEqual(*start.value))
            continue;
        start.attribute->preTouch();
        start.attribute->copyValueFrom(*start.value);
        // Told as a change of its own, so that the model and every view follow it as they followed the drag.
        start.attribute->touch();
    }
    m_changes.afterOwnChange(model.get());
}

} // namespace Yx3d
