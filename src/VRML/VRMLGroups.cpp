/*
 * Turns grouping nodes into scene transforms and hangs each under the scene object of its parent
 * node. The first visit builds the transform and keeps it in `translatedNode`; `connectCopyTo`
 * then puts a duplicate under the parent. Only a node first visited without a parent gets the
 * import's axes and unit, so they apply once for the whole tree.
 */
#include "VRML/VRMLGroups.h"

#include "model/AppInterface.h"
#include "model/LengthConverter.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;

/// A fresh record's values when there is no application.
std::pair<int, int> orientationAndUnit()
{
    const auto app = Yx::theApp();
    if (!app)
        return {Settings::YUp, 0};
    return {app->meshImport().get(Settings::Orientation), app->meshImport().get(Settings::Unit)};
}

Mat4f uniformScaling(float factor)
{
    return Mat4f::scaling({factor, factor, factor});
}

} // namespace

Mat4f axisAngleMatrix(const Vec4f& axisAngle)
{
    // A squared length below 5e-17, an axis shorter than about 7e-9, gives no usable direction;
    // the early return also keeps the division below from a zero length.
    const Vec3f axis = axisAngle.xyz();
    if (axis.dot(axis) < 5e-17f)
        return {};
    return Mat4f::rotation(axis / axis.length(), axisAngle.w);
}

bool VRMLGroup::addChild(VRMLNode* child)
{
    // A null child is added too, under an empty name.
    addField(child, child ? child->getName() : String());
    return true;
}

Mat4f VRMLGroup::getCustomOrientation()
{
    if (orientationAndUnit().first != Settings::YUp)
        return {};
    // A swap of axes, not a computed quarter turn, whose cosine is no 0 in floats: a coordinate would move a little
    // on each import and export.
    return Mat4f::fromAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
}

float VRMLGroup::getCustomScaling()
{
    return static_cast<float>(Yx::metresPer(Yx::LengthUnit(orientationAndUnit().second)));
}

Mat4f VRMLGroup::getCustomTransform()
{
    const float scaling = getCustomScaling();
    const Mat4f orientation = getCustomOrientation();
    return scaling == 1 ? orientation : orientation * uniformScaling(scaling);
}

Result VRMLGroup::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode) {
        const auto transform = make<_3Transform>();
        transform->setName(getName());
        if (!parent)
            transform->setTrafoOut(getCustomTransform());
        translatedNode = transform;
    }
    return connectCopyTo(parent);
}

// Needs `translatedNode` to be set. Without a parent that node itself stays as the top.
Result VRMLGroup::connectCopyTo(VRMLNode* parent)
{
    if (!parent)
        return Result::Ok;
    SmartPtr<Yx::AttrContainer> copy = translatedNode->duplicate(CreateType::New);
    if (auto* holder = dynamicCast<Yx::Object>(parent->get3Node()); holder && isA<Yx::Object>(copy))
        holder->addChild(dynamicCast<Yx::Object>(copy));
    // From here `get3Node` yields the copy at this place, so children visited next attach to it
    // and not to the one before.
    translatedNode = std::move(copy);
    return Result::Ok;
}

Mat4f VRMLTransform::getMatrix(bool top) const
{
    // Factors apply from left to right. With center (1, 0, 0), scale 2 and no rotation or
    // translation, the point (3, 0, 0) goes to 2, then 4, then 5 along x: the center stays fixed.
    const Vec3f center = valueOf(Center);
    const Mat4f scaleOrientation = axisAngleMatrix(valueOf(ScaleOrientation));
    Mat4f scaleOrientationBack = scaleOrientation;
    scaleOrientationBack.invertRigid();
    Mat4f matrix = Mat4f::translation(-center) * scaleOrientationBack * Mat4f::scaling(valueOf(Scale)) *
                   scaleOrientation * axisAngleMatrix(valueOf(Rotation)) * Mat4f::translation(center) *
                   Mat4f::translation(valueOf(Translation));
    // The file's axes and unit apply last, so that a top Transform places its children as a Group above it would.
    if (top)
        matrix = matrix * getCustomOrientation() * uniformScaling(getCustomScaling());
    return matrix;
}

Result VRMLTransform::translateAndConnectTo(VRMLNode* parent)
{
    // The matrix is computed on the first visit only; later places duplicate it.
    if (!translatedNode) {
        const auto transform = make<_3Transform>();
        transform->setName(getName());
        transform->setTrafoOut(getMatrix(parent == nullptr));
        translatedNode = transform;
    }
    return connectCopyTo(parent);
}

} // namespace Yx3d
