#include "VRML/VRMLParser.h"

#include "VRML/VRMLGeometries.h"
#include "VRML/VRMLGroups.h"
#include "VRML/VRMLShapes.h"
#include "VRML/VRMLTextures.h"
#include "storage/Files.h"
#include "storage/ZipIStream.h"

#include "VRML/VRMLScanning.h"
#include "VRMLGrammar.hpp"

namespace Yx3d {
namespace {

template <class T>
SmartPtr<VRMLNode> prototype(const char* name)
{
    const auto node = make<T>();
    node->setName(name);
    return node;
}

/// The bounds that a grouping node may give of its children: a hint for a viewer that culls, which the import has no
/// use for. They are taken so that a file that writes them reads; their values go nowhere.
bool isBoundsHint(std::string_view field)
{
    return field == "bboxCenter" || field == "bboxSize";
}

/// Node types that show nothing in a still scene, which are passed over without a word: lights, viewpoints, the
/// world's surroundings, sounds, animations and scripts.
bool showsNothing(std::string_view type)
{
    static const std::set<std::string_view> types{"Background",
                                                  "Fog",
                                                  "NavigationInfo",
                                                  "Viewpoint",
                                                  "WorldInfo",
                                                  "DirectionalLight",
                                                  "PointLight",
                                                  "SpotLight",
                                                  "Sound",
                                                  "AudioClip",
                                                  "Script",
                                                  "TimeSensor",
                                                  "TouchSensor",
                                                  "PlaneSensor",
                                                  "SphereSensor",
                                                  "CylinderSensor",
                                                  "ProximitySensor",
                                                  "VisibilitySensor",
                                                  "ColorInterpolator",
                                                  "CoordinateInterpolator",
                                                  "NormalInterpolator",
                                                  "OrientationInterpolator",
                                                  "PositionInterpolator",
                                                  "ScalarInterpolator"};
    return types.contains(type);
}

/// A type name as a message shows it, which is not the whole of a long one.
String shown(std::string_view type)
{
    constexpr size_t Longest = 40;
    std::string text(type.substr(0, Longest));
    if (type.size() > Longest)
        text += "...";
    return String(text);
}

String notAVrmlFile()
{
    const std::string clause = Yx::notAFileOf("VRML");
    return String(char(std::toupper(clause[0])) + clause.substr(1) + ".");
}

} // namespace

void VRMLParser::scanFile(const String& fileName, int options)
{
    if (fileName.isEmpty())
        return;
    Yx::ZipIStream in(fileName.path());
    if (!in.good())
        return;
    scanStream(in, options);
    // Without a node, a text that has no header or stops at what no token starts with, such as a number, is of
    // another kind; after a header, a text of blanks and comments alone holds nothing.
    if (!exception && !m_anyNode && (!headerRead || strayTextEnded))
        setException(Result::SyntaxError, {}, notAVrmlFile());
}

std::pair<int, int> VRMLParser::createStandardPrototypes()
{
    const SmartPtr<VRMLNode> standard[] = {
        prototype<VRMLGroup>("Group"),
        prototype<VRMLTransform>("Transform"),
        prototype<VRMLCollision>("Collision"),
        prototype<VRMLShape>("Shape"),
        prototype<VRMLAppearance>("Appearance"),
        prototype<VRMLMaterial>("Material"),
        prototype<VRMLBox>("Box"),
        prototype<VRMLCone>("Cone"),
        prototype<VRMLCylinder>("Cylinder"),
        prototype<VRMLSphere>("Sphere"),
        prototype<VRMLColor>("Color"),
        prototype<VRMLCoord>("Coordinate"),
        prototype<VRMLTexCoord>("TextureCoordinate"),
        prototype<VRMLNormal>("Normal"),
        prototype<VRMLPointSet>("PointSet"),
        prototype<VRMLIndexedFaceSet>("IndexedFaceSet"),
        prototype<VRMLIndexedLineSet>("IndexedLineSet"),
        prototype<VRMLImageTexture>("ImageTexture"),
        prototype<VRMLTextureTransform>("TextureTransform"),
    };
    const int registered =
        static_cast<int>(std::ranges::count_if(standard, [this](const auto& node) { return addPrototype(node); }));
    return {registered, static_cast<int>(std::size(standard))};
}

bool VRMLParser::addPrototype(VRMLNode* node)
{
    return node && m_prototypes.try_emplace(node->getName(), node).second;
}

VRMLNode* VRMLParser::lookupPrototype(const char* name) const
{
    const auto found = name ? m_prototypes.find(String(name)) : m_prototypes.end();
    return found == m_prototypes.end() ? nullptr : found->second.get();
}

bool VRMLParser::addUsedNode(VRMLNode* node, const char* name)
{
    return node && m_definedNodes.try_emplace(name ? String(name) : node->getName(), node).second;
}

VRMLNode* VRMLParser::lookupUsedNode(const char* name) const
{
    const auto found = name ? m_definedNodes.find(String(name)) : m_definedNodes.end();
    return found == m_definedNodes.end() ? nullptr : found->second.get();
}

VRMLNode* VRMLParser::getRootNode(int index) const
{
    return index >= 0 && index < getNumRoots() ? m_roots[size_t(index)].get() : nullptr;
}

void VRMLParser::pushToStack(VRMLNode* node)
{
    if (node)
        m_nodeStack.emplace_back(node);
}

void VRMLParser::popStack()
{
    if (!m_nodeStack.empty())
        m_nodeStack.pop_back();
}

bool VRMLParser::isOnStack(const VRMLNode* node) const
{
    return std::ranges::any_of(m_nodeStack, [node](const auto& open) { return open.get() == node; });
}

void VRMLParser::connect(VRMLNode* node, VRMLNode* parent, bool protoTop)
{
    if (protoTop)
        return;
    if (!parent) {
        if (isA<VRMLGroup>(node) || isA<VRMLShape>(node))
            m_roots.emplace_back(node);
        return;
    }
    if (auto* group = dynamicCast<VRMLGroup>(parent))
        group->addChild(node);
    else if (m_currentFieldToken >= 0 && Yx::Token(m_currentFieldToken) < parent->theField()->getNumFields())
        parent->theField()->setField(Yx::Token(m_currentFieldToken), node);
}

void VRMLParser::beginNode(const char* typeName, const char* defName)
{
    // The grammar reads what a skipped node holds in the fields that a Script declares, which is not run, and where
    // a skipped body gives a node a name. Nothing shows such a node but a USE of its name elsewhere.
    const bool inPassedOver = state() == InSkippedNode;
    if (inPassedOver)
        m_outerSkipDepths.push_back(m_skipDepth);
    m_states.push_back(InNode);
    m_openTypes.emplace_back(typeName ? typeName : "");
    m_anyNode = true;
    m_currentNode.reset();
    const VRMLNode* original = lookupPrototype(typeName);
    if (!original) {
        const bool noted = notePassedOver(m_openTypes.back());
        if (defName && *defName && !lookupUsedNode(defName))
            m_passedOverNames.try_emplace(defName, NamedPassedOver{m_openTypes.back(), noted});
        m_states.back() = InSkippedNode;
        ++m_openSkipped;
        m_skipDepth = 1;
        return;
    }
    const auto copy = dynamicCast<VRMLNode>(original->duplicateAll(CreateType::New));
    if (!copy) {
        setException(Result::WrongKind, {}, defName ? String(defName) : String());
        return;
    }
    m_currentNode = copy;
    copy->setSource(String(m_openTypes.back()), vrmlScanLine);
    if (defName && *defName) {
        copy->setName(defName);
        addUsedNode(copy, defName);
    }
    VRMLNode* parent = topStack();
    pushToStack(copy);
    if (!inPassedOver)
        connect(copy, parent, m_protoNode && m_nodeStack.size() == m_protoBase + 1);
}

void VRMLParser::endNode()
{
    if (m_states.empty())
        return;
    const State popped = m_states.back();
    m_states.pop_back();
    if (!m_openTypes.empty())
        m_openTypes.pop_back();
    m_currentNode.reset();
    // The skipped body around the node goes on where it was.
    if (state() == InSkippedNode && !m_outerSkipDepths.empty()) {
        m_skipDepth = m_outerSkipDepths.back();
        m_outerSkipDepths.pop_back();
    }
    if (popped == InSkippedNode) {
        --m_openSkipped;
        return;
    }
    if (m_nodeStack.size() == m_protoBase + 1)
        m_currentNode = topStack();
    popStack();
}

void VRMLParser::use(const char* name)
{
    VRMLNode* node = lookupUsedNode(name);
    if (!node && name) {
        // The node that was passed over once more, which the user hears of as of one node: where it was defined,
        // or at its first use outside the node that it was defined in.
        if (const auto passedOver = m_passedOverNames.find(name); passedOver != m_passedOverNames.end()) {
            auto& [type, noted] = passedOver->second;
            noted = noted || notePassedOver(type);
            return;
        }
    }
    // A node cannot hold itself: its tree would have no end.
    const bool holdsItself = node && isOnStack(node);
    if (!node || holdsItself) {
        const char* why = holdsItself ? " is used within the node that it names."
                                      : " is used, but no node is defined by that name before it.";
        setException(Result::UndefinedName, {},
                     String("Line ") << vrmlScanLine << ": " << String(Yx::quotedWord(name ? name : "")) << why);
        return;
    }
    VRMLNode* parent = topStack();
    if (parent && state() != InSkippedNode)
        connect(node, parent, false);
}

SmartPtr<VRMLAttrInterf> VRMLParser::binderFor(VRMLNode& node, const char* name)
{
    Yx::AttrContainer* values = node.theAttrContainer();
    return values ? VRMLAttrInterf::createVRMLAttrInterf(values->getAttrByName(name)) : nullptr;
}

void VRMLParser::beginField(const char* name, int /*type*/)
{
    m_currentBinder.reset();
    m_currentFieldToken = -1;
    if (state() == InSkippedNode)
        return;
    VRMLNode* parent = topStack();
    if (!parent)
        return;
    parent->noteFieldLine(name ? name : "", vrmlScanLine);
    m_currentBinder = binderFor(*parent, name);
    if (!m_currentBinder) {
        const Yx::Token token = parent->theField()->getFieldToken(name);
        m_currentFieldToken = token == Yx::NoToken ? -1 : int(token);
    }
}

void VRMLParser::endField()
{
    // A field that could not be read but whose IS the grammar took.
    m_unread = String();
    if (m_currentBinder)
        m_currentBinder->endValues();
    m_currentBinder.reset();
    m_currentFieldToken = -1;
}

int VRMLParser::getFieldType(const char* name)
{
    if (state() == InSkippedNode) {
        // The body of the innermost skipped node, which may follow one that a Script's field held.
        m_skipDepth = 1;
        return SKIPPED;
    }
    VRMLNode* node = m_currentNode ? m_currentNode.get() : topStack();
    if (!node)
        return 0;
    if (const auto binder = binderFor(*node, name))
        return binder->getVRMLAttrTypeId();
    if (node->theField()->getFieldToken(name) != Yx::NoToken)
        return V_SFNODE;
    if (isA<VRMLGroup>(node) && String(name).compareIgnoreCase("children") == 0)
        return V_MFNODE;
    if (isA<VRMLGroup>(node) && name && isBoundsHint(name))
        return V_SFVEC3F;
    if (m_openTypes.empty())
        return 0;
    const std::string& type = m_openTypes.back();
    if (m_userPrototypes.contains(type)) {
        m_unread = String("Line ") << vrmlScanLine << " sets the field '" << (name ? name : "") << "' of '"
                                   << String(type) << "', an instance of a PROTO"
                                   << ", and the fields of PROTO instances are not read";
    } else {
        m_unread = String("Line ") << vrmlScanLine << ": " << String(Yx::quotedWord(name ? name : ""))
                                   << " is not a field of " << shown(type) << " that is read";
    }
    return 0;
}

void VRMLParser::parseError(const char* message, int line, const char* text)
{
    if (!m_unread.isEmpty()) {
        // The grammar's own words follow in brackets, for whoever reads the log against the grammar.
        setException(Result::SyntaxError, {}, m_unread + " (" + parserWords(message, line, text) + ").");
        return;
    }
    VRMLParseSkel::parseError(message, line, text);
    // Text without a header whose first statement is no node is something else than VRML. What the grammar would
    // say of it, such as of the bytes of a picture, would tell nothing more.
    if (!headerRead && !m_anyNode)
        setException(exception->getCode(), {}, notAVrmlFile());
}

bool VRMLParser::notePassedOver(const std::string& type)
{
    if (m_openSkipped > 0 || showsNothing(type))
        return false;
    const auto [at, isNew] = m_passedOverAt.try_emplace(type, m_passedOver.size());
    if (isNew)
        m_passedOver.push_back({type, 0, vrmlScanLine});
    ++m_passedOver[at->second].count;
    return true;
}

std::vector<String> VRMLParser::notes() const
{
    // So many kinds of node that a list of them would tell nothing more.
    constexpr size_t MostNamed = 8;
    std::vector<String> notes;
    String others;
    size_t named = 0;
    for (const auto& [type, count, firstLine] : m_passedOver) {
        if (type == "Inline") {
            const String where = count == 1
                                     ? String("The Inline node at line ") << firstLine
                                     : String::printf("%d Inline nodes, the first at line ", count) << firstLine << ",";
            notes.push_back(where + (count == 1 ? " was" : " were") +
                            " passed over: files that a file includes are not read.");
        } else if (++named <= MostNamed) {
            others += (others.isEmpty() ? "" : "; ") + shown(type) + " at line " << firstLine;
            if (count > 1)
                others += String::printf(" and %d more", count - 1);
        }
    }
    if (named > MostNamed)
        others += String::printf("; and nodes of %d other types", int(named - MostNamed));
    if (!others.isEmpty())
        notes.push_back("Nodes of types that are not read were passed over with what they hold: " + others + ".");
    return notes;
}

void VRMLParser::addFieldValue(const char* text)
{
    if (m_currentBinder)
        m_currentBinder->addFieldValue(text);
}

int VRMLParser::checkSkip(const char* text)
{
    if (state() != InSkippedNode)
        return 0;
    if (std::string_view(text).ends_with('{')) {
        ++m_skipDepth;
        return 1;
    }
    return m_skipDepth-- != 1 ? 1 : 0;
}

void VRMLParser::beginProto(const char* name)
{
    m_states.push_back(InProto);
    m_protoNode.reset();
    m_protoLine = vrmlScanLine;
    if (lookupPrototype(name)) {
        m_states.back() = InRejectedProto;
        refuseProto(Result::ProtoNameInUse, name);
        return;
    }
    m_protoNode = make<VRMLNode>();
    m_protoNode->setName(name);
    m_protoBase = m_nodeStack.size();
}

void VRMLParser::beginExternProto(const char* name)
{
    m_unread = String("Line ") << vrmlScanLine << " declares '" << (name ? name : "") << "', an EXTERNPROTO"
                               << ", and prototypes that other files define are not read";
}

void VRMLParser::endProto()
{
    if (m_states.empty())
        return;
    m_states.pop_back();
    if (!m_protoNode)
        return;
    const String name = m_protoNode->getName();
    if (!m_currentNode)
        refuseProto(Result::ProtoWithoutBody, name);
    else if (m_nodeStack.size() != m_protoBase)
        setException(Result::WrongKind, {}, {});
    else {
        m_currentNode->setName(name);
        if (!addPrototype(m_currentNode))
            refuseProto(Result::ProtoNameInUse, name);
        else
            m_userPrototypes.insert(name.utf8());
    }
    m_protoNode.reset();
    m_currentNode.reset();
    m_protoBase = 0;
}

void VRMLParser::refuseProto(Result code, const String& name)
{
    const char* why = code == Result::ProtoWithoutBody ? " holds no node." : " takes a name that is in use already.";
    setException(code, {},
                 String("Line ") << m_protoLine << ": the PROTO " << String(Yx::quotedWord(name.utf8())) << why);
}

} // namespace Yx3d
