/*
 * Keeps for each parsed node its scene object, the lines it was read from and why its translation
 * failed. The parser calls setSource on a fresh copy of a prototype, then noteFieldLine as each
 * field begins. The line getters fall back from the exact line to the field's, then to the node's.
 */
#include "VRML/VRMLNode.h"

namespace Yx3d {

VRMLNode::VRMLNode()
{
    // Copying is deleted, so each node is counted here once.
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
    if (original) {
        // The nodes of a PROTO's instance are where its body gives them.
        m_typeName = original->m_typeName;
        m_line = original->m_line;
        m_fieldLines = original->m_fieldLines;
    }
    // The failure reason is not copied, and other create types take no scene node.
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

void VRMLNode::setSource(const String& type, int line)
{
    m_typeName = type;
    m_line = line;
}

void VRMLNode::noteFieldLine(std::string_view field, int line)
{
    const auto noted = std::ranges::find(m_fieldLines, field, &FieldLines::field);
    // A field given twice keeps its first line.
    if (noted == m_fieldLines.end())
        m_fieldLines.push_back({std::string(field), line});
}

int VRMLNode::getFieldLine(std::string_view field) const
{
    const auto noted = std::ranges::find(m_fieldLines, field, &FieldLines::field);
    return noted == m_fieldLines.end() ? m_line : noted->line;
}

void VRMLNode::noteLargestLine(std::string_view field, int line)
{
    const auto noted = std::ranges::find(m_fieldLines, field, &FieldLines::field);
    // Without an earlier noteFieldLine for the field, the line is dropped.
    if (noted != m_fieldLines.end())
        noted->largestLine = line;
}

int VRMLNode::getLargestLine(std::string_view field) const
{
    const auto noted = std::ranges::find(m_fieldLines, field, &FieldLines::field);
    return noted == m_fieldLines.end() || noted->largestLine == 0 ? getFieldLine(field) : noted->largestLine;
}

Result VRMLNode::failBecause(VRMLFailure why)
{
    m_failure = std::move(why);
    return Result::TranslationFailed;
}

} // namespace Yx3d
