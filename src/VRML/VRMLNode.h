#pragma once

#include "view3d/scene/_3AttrContainer.h"

#include <atomic>

namespace Yx3d {

/// Why a node could not be shown. Most reasons are a clause to follow the node's name, "it has no Coordinate". A fault
/// that the file gives at a line of its own is told from that line: what has it, "a face", and the rest of the clause,
/// "names point 7, where the points run from 0 to 2", with the node put in between when the message is made.
struct VRMLFailure {
    String why;
    int line = 0; ///< Of the fault itself; 0 for a reason that is the node's as a whole.
    String subject;

    VRMLFailure() = default;
    VRMLFailure(String reason) : why(std::move(reason)) {}
    VRMLFailure(const char* reason) : why(reason) {}
    VRMLFailure(int faultLine, String what, String rest)
        : why(std::move(rest)), line(faultLine), subject(std::move(what))
    {}
    bool isEmpty() const { return why.isEmpty(); }
};

/// A node of a parsed VRML file. Its fields with simple values are its attributes, which its class defines with the
/// names of the file; its fields that hold nodes are its field slots. After translation it keeps the scene object it
/// made. Nodes live for one import, on the thread that reads the file.
class VRMLNode : public _3AttrContainer {
    KW_CLASS(VRMLNode, _3AttrContainer)
public:
    VRMLNode();
    VRMLNode(const VRMLNode&) = delete;
    ~VRMLNode() override;

    /// Copies the source's scene node along the way that `type` names: shared for Shared, duplicated for New.
    void init(CreateType type, const Yx::AttrContainer* source) override;

    /// Makes the node's scene object, or finds it, and connects it to that of `parent`, the node one level up in the
    /// walk (null for the top). Ok, TranslationFailed, or NoTranslation for a node that makes nothing of its own.
    virtual Result translateAndConnectTo(VRMLNode* parent);
    /// Where the reader writes the node's simple values.
    virtual Yx::AttrContainer* theAttrContainer() { return this; }
    /// Where the reader puts the node's child nodes.
    virtual Yx::AttrContainer* theField() { return this; }

    /// Where the file gives the node: its type as written there and the line that it begins on, 0 for none.
    void setSource(const String& type, int line);
    const String& getTypeName() const { return m_typeName; }
    int getLine() const { return m_line; }
    /// Notes the line where a field of the node begins, for what the translation says of its values.
    void noteFieldLine(std::string_view field, int line);
    /// The line where the field begins, or the node's own line when the field is not in the file.
    int getFieldLine(std::string_view field) const;
    /// Notes the line where the largest integer of a field stands, the first of them when it stands more than once.
    void noteLargestLine(std::string_view field, int line);
    /// The line where the largest integer of the field stands, which the translation names for an index beyond its
    /// list; the line where the field begins when none was noted.
    int getLargestLine(std::string_view field) const;
    /// Why the last translation failed, to follow the node's name; empty when it gave no reason.
    const VRMLFailure& getFailure() const { return m_failure; }

    Yx::AttrContainer* get3Node() const { return translatedNode.get(); }
    /// Of all classes, living now.
    static uint32_t getInstanceCount() { return instanceCount.load(); }

protected:
    /// The value of the attribute, or the type's default when the node has none of that token.
    template <class T>
    T valueOf(const Yx::AttrDefinition<T>& key) const
    {
        return Yx::getAttrValueOrDefault(dynamicCast<Yx::Attr<T>>(getAttr(key.token)));
    }
    /// The field's node when it is a T.
    template <class T>
    T* fieldNode(Yx::Token token) const
    {
        return dynamicCast<T>(getField(token));
    }

    /// Notes why the translation fails, and says that it does.
    Result failBecause(VRMLFailure why);
    static constexpr const char* InNoShape = "it is in no Shape";
    static constexpr const char* InNoAppearance = "it is in no Appearance";

    SmartPtr<Yx::AttrContainer> translatedNode;

private:
    static inline std::atomic<uint32_t> instanceCount = 0;
    String m_typeName;
    int m_line = 0;
    /// Of each field that the file gives: where it begins and where its largest integer stands, 0 for none.
    struct FieldLines {
        std::string field;
        int line = 0;
        int largestLine = 0;
    };
    std::vector<FieldLines> m_fieldLines;
    VRMLFailure m_failure;
};

/// A new, uninitialised T when `name` is the name of T's class record; else null.
template <class T>
SmartPtr<Yx::AttrContainer> checkCreateField(const String& name)
{
    return name.compare(String(std::string(T::Class()->getName()))) == 0 ? SmartPtr<Yx::AttrContainer>(new T) : nullptr;
}

/// Counts the living nodes of a family. Plain, since one import at a time makes and drops them.
template <class Family>
struct FamilyCount {
    FamilyCount() { ++count; }
    FamilyCount(const FamilyCount&) : FamilyCount() {}
    ~FamilyCount() { --count; }
    static inline uint64_t count = 0;
};

} // namespace Yx3d
