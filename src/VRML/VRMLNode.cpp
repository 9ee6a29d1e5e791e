#include "VRML/VRMLNode.h"

namespace Yx3d {

VRMLNode::VRMLNode()
{
    ++instanceCount;
}

VRMLNode::~VRMLNode()
{
    --instanceCount;
}

void VRMLNode::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    const auto* original = dynamicCast<VRMLNode>(source);
    if (!original || !original->translatedNode)
        return;
    if (type == CreateType::Shared)
        translatedNode = original->translatedNode;
    else if (type == CreateType::New)
        translatedNode = original->translatedNode->duplicate(type);
}

Result VRMLNode::translateAndConnectTo(VRMLNode* /*parent*/)
{
    return Result::NoTranslation;
}

} // namespace Yx3d
