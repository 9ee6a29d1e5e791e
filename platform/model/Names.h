#pragma once

#include "base/KeyTable.h"

namespace Yx {

/// The well-known strings. Most are written into an object's action attribute, to ask for something, or into its
/// message attribute, to tell what has happened; a few serve as names and markers.
enum class Message : Token {
    Remove = 0,
    /// Followed by a blank and the path of the new parent, as `inqObjPath` writes it, and optionally by " 1".
    MoveTo = 3,
    Load = 5,
    Unload = 6,
    Show = 8,
    Hide = 9,
    Loaded = 10,
    OpenProperties = 13,
    EditMaterial = 14,
    OpenFitProperties = 15,
    Reloaded = 17,
    Open = 18,
    PhotosReleased = 25,
    Joined = 26,  ///< The object has become part of a model or a scene.
    Leaving = 27, ///< The object is about to leave its model or scene.
    ChildrenAdded = 28,
    ChildrenRemoved = 29,
    Selected = 32,
    Deselected = 33,
    ContextCreated = 40,
    RootReplaced = 41,
    Activate = 50,
    DoubleClick = 51,
    Click = 52,
    SelectionChanged = 72,
    OpenView = 76,
    ViewpointChanged = 114,
    ExternalFolder = 118,
    /// To a scan's action attribute: its objects are to be saved beside its source, never into it.
    SaveObjects = 49,
    /// To a scan's action attribute: the host is to load its points, on its own job thread.
    LoadInBackground = 127,
    ManipulatorHandle = 142,
    TrafoUndo = 150,
    TrafoRedo = 151,
    /// To a scan's transform: shows its scan when it is hidden, hides it when it is shown.
    ToggleScan = 152,
    DataBaseRemoved = 172,
    DataBaseAdded = 173,
    ClippingBoxesChanged = 179,
    DataBasesChanged = 181,
    ViewpointFolder = 185,
    PointsChanged = 204,
    None = NoToken,
};

/// Names of custom attributes.
enum class AttrName : Token {
    Marker = 3,
    HandleKind = 11,
    HandleAxis = 12,
    HandleFlip = 13,
    /// Of a sphere fit: the radii, in metres, that the spheres it looks for are made with.
    DefaultRadius = 17,
};

/// Names of the standard folders and layers.
enum class ObjName : Token {
    Workspace = 0,
    References = 1,
    Measurements = 2,
    Models = 7,
    Maps = 10,
    Labels = 11,
    SurveyPoints = 15,
    ProjectPointCloud = 20,
    Grids = 25,
    Documentation = 27,
    ClippingBoxes = 36,
    Viewpoints = 37,
    LayoutPlans = 40,
    Surfaces = 42,
    Screenshots = 44,
    None = NoToken,
};

struct AttrStrings {
    static const String& key(Message message);
    /// Message::None for any other text.
    static Message token(const String& key);
};

struct AttrNames {
    static const String& key(AttrName name);
};

/// The class names that the application stores for the kind of object to identify.
struct ClassNames {
    static constexpr unsigned Sphere = 0, Plane = 2, Point = 5;

    /// "Sphere" for Sphere, "Plane" for Plane, "Point" for Point; empty for any other.
    static String key(unsigned token);
    /// NoToken for an unknown name; the empty name stands for spheres.
    static unsigned token(const String& name);
};

struct ObjNames {
    static const String& key(ObjName name);
    static ObjName token(const String& key);
};

} // namespace Yx
