#pragma once

#include "VRML/VRMLAttrInterf.h"
#include "VRML/VRMLNode.h"
#include "VRML/VRMLParseSkel.h"

#include <map>
#include <set>

namespace Yx3d {

/// Builds the tree of VRML nodes of one file: each node a copy of its type's prototype, DEF names shared through USE,
/// the bodies of unknown node types skipped but for the nodes that they name, which stay defined, a USE of a skipped
/// node's own name skipped as that node was, and the nodes that the fields of a Script hold connected to nothing. The
/// top groups and shapes are the roots. One file, one thread.
class VRMLParser : public VRMLParseSkel {
    KW_CLASS(VRMLParser, VRMLParseSkel)
public:
    VRMLParser() = default;
    VRMLParser(const VRMLParser&) = delete;

    /// A plain or gzip-compressed file; one that cannot be opened gives no nodes.
    void scanFile(const String& fileName, int options);
    /// The node types that the reader knows. How many were registered, and how many tried.
    std::pair<int, int> createStandardPrototypes();
    bool addPrototype(VRMLNode* node);
    VRMLNode* lookupPrototype(const char* name) const;
    /// Under `name`, or the node's own name for null. False when the name is taken: the first one stays.
    bool addUsedNode(VRMLNode* node, const char* name);
    VRMLNode* lookupUsedNode(const char* name) const;

    int getNumRoots() const { return static_cast<int>(m_roots.size()); }
    VRMLNode* getRootNode(int index) const;
    void clearRootNodes() { m_roots.clear(); }
    void clearStack() { m_nodeStack.clear(); }

    void beginProto(const char* name) override;
    void endProto() override;
    void beginExternProto(const char* name) override;
    void beginField(const char* name, int type) override;
    void endField() override;
    void beginNode(const char* typeName, const char* defName) override;
    void endNode() override;
    void use(const char* name) override;
    void addFieldValue(const char* text) override;
    int checkSkip(const char* text) override;
    int getFieldType(const char* name) override;
    /// Says what the grammar could not read, where the reason is known: a field of a PROTO instance, an EXTERNPROTO.
    void parseError(const char* message, int line, const char* text) override;

    /// What of the file was passed over, each a sentence for the user.
    std::vector<String> notes() const;

private:
    enum State { InProto = 1, InRejectedProto = 2, InNode = 3, InSkippedNode = 4 };

    void pushToStack(VRMLNode* node);
    VRMLNode* topStack() const { return m_nodeStack.empty() ? nullptr : m_nodeStack.back().get(); }
    void popStack();
    /// Puts the node into its parent's field or children; a top group or shape becomes a root.
    void connect(VRMLNode* node, VRMLNode* parent, bool protoTop);
    bool isOnStack(const VRMLNode* node) const;
    State state() const { return m_states.empty() ? State(0) : m_states.back(); }
    /// Notes a node that is skipped, unless it lies in another one. Whether it was noted.
    bool notePassedOver(const std::string& type);
    /// Refuses the PROTO `name` that begins at `m_protoLine`, for a name in use or for want of a node.
    void refuseProto(Result code, const String& name);
    /// The binder for the field of that name of the node, if its value is an attribute.
    static SmartPtr<VRMLAttrInterf> binderFor(VRMLNode& node, const char* name);

    std::map<String, SmartPtr<VRMLNode>> m_prototypes;
    std::map<String, SmartPtr<VRMLNode>> m_definedNodes;
    SmartPtr<VRMLNode> m_currentNode;
    SmartPtr<VRMLAttrInterf> m_currentBinder;
    int m_currentFieldToken = -1;
    std::vector<SmartPtr<VRMLNode>> m_roots;
    std::vector<SmartPtr<VRMLNode>> m_nodeStack;
    SmartPtr<VRMLNode> m_protoNode;
    size_t m_protoBase = 0;
    int m_protoLine = 0;
    std::vector<State> m_states;
    int m_skipDepth = 0;
    /// Of the skipped bodies around the open nodes that they hold, outermost first.
    std::vector<int> m_outerSkipDepths;
    /// The type names of the open nodes, innermost last.
    std::vector<std::string> m_openTypes;
    std::set<std::string> m_userPrototypes;
    /// Set when a construct cannot be read; the syntax error that follows tells it.
    String m_unread;
    /// The nodes that were skipped and might have shown something, by type, in the order of their first lines.
    struct PassedOver {
        std::string type;
        int count, firstLine;
    };
    std::vector<PassedOver> m_passedOver;
    std::map<std::string, size_t, std::less<>> m_passedOverAt;
    /// A skipped node that was given a name, for the USEs of that name: the same node, which is counted once.
    struct NamedPassedOver {
        std::string type;
        bool noted;
    };
    std::map<std::string, NamedPassedOver, std::less<>> m_passedOverNames;
    /// How many skipped nodes are open, among them a Script whose fields the grammar reads.
    int m_openSkipped = 0;
    bool m_anyNode = false;
};

} // namespace Yx3d
