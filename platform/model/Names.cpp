/*
 * Translates between enumerators and the strings that stand for them in attributes, folder names
 * and class names. Messages and object names go through two-way tables that are built on first
 * use; attribute names are looked up in one direction, and the three class names are compared
 * directly. Unknown input is no error: it yields an empty string or NoToken.
 */
#include "model/Names.h"

#include <unordered_map>

namespace Yx {
namespace {

// Two maps over the same pairs, one for each direction. They are filled in the constructor and not
// changed afterwards, so lookups from several threads need no lock.
template <class Enum>
class NameTable {
public:
    NameTable(std::initializer_list<std::pair<const Enum, String>> entries) : m_keys(entries)
    {
        // A text that stood for two tokens would lead back to just one of them, so texts must be
        // unique within a table as well as tokens.
        for (const auto& [token, key] : m_keys)
            m_tokens.emplace(key, token);
    }

    const String& key(Enum token) const
    {
        const auto entry = m_keys.find(token);
        // Both branches name lasting strings, so the returned reference stays valid after the
        // call.
        return entry == m_keys.end() ? String::EMPTY : entry->second;
    }

    Enum token(const String& key) const
    {
        const auto entry = m_tokens.find(key);
        // For Message and ObjName this value is their None.
        return entry == m_tokens.end() ? Enum(NoToken) : entry->second;
    }

private:
    std::unordered_map<Enum, String> m_keys;
    std::unordered_map<String, Enum> m_tokens;
};

// The tables are never destroyed: objects that go at exit still send messages.

const NameTable<Message>& messages()
{
    using enum Message;
    // A message added to the enumeration needs its line here too; without it, its key would be
    // empty and its text would be read back as None.
    static const auto& table = *new NameTable<Message>{
        {Remove, "Remove"},
        {MoveTo, "MoveTo"},
        {Load, "Load"},
        {Unload, "Unload"},
        {Show, "Show"},
        {Hide, "Hide"},
        {Loaded, "Loaded"},
        {OpenProperties, "OpenProperties"},
        {EditMaterial, "EditMaterial"},
        {OpenFitProperties, "OpenFitProperties"},
        {Reloaded, "Reloaded"},
        {Open, "Open"},
        {PhotosReleased, "PhotosReleased"},
        {Joined, "Joined"},
        {Leaving, "Leaving"},
        {ChildrenAdded, "ChildrenAdded"},
        {ChildrenRemoved, "ChildrenRemoved"},
        {Selected, "Selected"},
        {Deselected, "Deselected"},
        {ContextCreated, "ContextCreated"},
        {RootReplaced, "RootReplaced"},
        {Activate, "Activate"},
        {DoubleClick, "DoubleClick"},
        {Click, "Click"},
        {SelectionChanged, "SelectionChanged"},
        {OpenView, "OpenView"},
        {ViewpointChanged, "ViewpointChanged"},
        {ExternalFolder, "ExternalFolder"},
        {SaveObjects, "SaveObjects"},
        {LoadInBackground, "LoadInBackground"},
        {ManipulatorHandle, "ManipulatorHandle"},
        {TrafoUndo, "TrafoUndo"},
        {TrafoRedo, "TrafoRedo"},
        {ToggleScan, "ToggleScan"},
        {DataBaseRemoved, "DataBaseRemoved"},
        {DataBaseAdded, "DataBaseAdded"},
        {ClippingBoxesChanged, "ClippingBoxesChanged"},
        {DataBasesChanged, "DataBasesChanged"},
        {ViewpointFolder, "ViewpointFolder"},
        {PointsChanged, "PointsChanged"},
    };
    return table;
}

const NameTable<ObjName>& objectNames()
{
    using enum ObjName;
    // These texts can differ from the enumerators: "Survey points" gives SurveyPoints, whereas
    // "SurveyPoints" gives None.
    static const auto& table = *new NameTable<ObjName>{
        {Workspace, "Workspace"},
        {References, "References"},
        {Measurements, "Measurements"},
        {Models, "Models"},
        {Maps, "Maps"},
        {Labels, "Labels"},
        {SurveyPoints, "Survey points"},
        {ProjectPointCloud, "Project point cloud"},
        {Grids, "Grids"},
        {Documentation, "Documentation"},
        {ClippingBoxes, "Clipping boxes"},
        {Viewpoints, "Viewpoints"},
        {LayoutPlans, "Layout plans"},
        {Surfaces, "Surfaces"},
        {Screenshots, "Screenshots"},
    };
    return table;
}

} // namespace

const String& AttrStrings::key(Message message)
{
    return messages().key(message);
}

Message AttrStrings::token(const String& key)
{
    return messages().token(key);
}

const String& AttrNames::key(AttrName name)
{
    using enum AttrName;
    static const auto& table = *new NameTable<AttrName>{{Marker, "Marker"},
                                                        {HandleKind, "HandleKind"},
                                                        {HandleAxis, "HandleAxis"},
                                                        {HandleFlip, "HandleFlip"},
                                                        {DefaultRadius, "DefaultRadius"}};
    return table.key(name);
}

const String& ObjNames::key(ObjName name)
{
    return objectNames().key(name);
}

ObjName ObjNames::token(const String& key)
{
    return objectNames().token(key);
}

String ClassNames::key(unsigned token)
{
    switch (token) {
    case Sphere: return "Sphere";
    case Plane: return "Plane";
    case Point: return "Point";
    default: return {};
    }
}

unsigned ClassNames::token(const String& name)
{
    // Sphere has to be in the list for the empty name to match at all. "Plane" fails against
    // "Sphere", then matches and gives 2; "Cube" matches nothing and gives NoToken.
    for (const unsigned token : {Sphere, Plane, Point})
        if (name.isEmpty() ? token == Sphere : name == key(token))
            return token;
    return NoToken;
}

} // namespace Yx
