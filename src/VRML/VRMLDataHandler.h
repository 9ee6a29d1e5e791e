#pragma once

#include "model/DataManager.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class VRMLNode;
class VRMLParser;

/// Imports a VRML97 file, plain or compressed with gzip, as the tree of scene objects that its nodes make: transforms,
/// meshes and primitives with their appearances. A VRML 1.0 file is converted first by the external program
/// "vrml1tovrml2.exe". One import runs in the process at a time. It is reached through DataManager::importFile, and
/// follows the application's MeshImportSettings: Orientation (ZUp or YUp), LengthUnit and MergeMeshes.
class VRMLDataHandler : public Yx::DataHandler {
    KW_CLASS(VRMLDataHandler, Yx::DataHandler)
public:
    VRMLDataHandler() : DataHandler("wrl", {"wrl", "vrml", "wrl.gz"}) {}

    SmartPtr<Yx::DataHandler> duplicate() const override { return make<VRMLDataHandler>(); }
    Result preLoad(const String& file) const override;
    /// WrongFormat when the file cannot be imported; the cause stays on the model's root.
    Result load(const String& file) override;
    Result addToTree(Yx::RootObject& root, SmartPtr<Yx::Object>& added) override;
    /// Has the UI thread show the models' layer in every view.
    void postAddToTree() override;

    String getExportFormatId() const { return "vrml"; }
    SmartPtr<Yx::Object> getObject() const { return m_object; }

    /// The converter's name, beside the program or on the search path.
    static constexpr const char* ConverterName = "vrml1tovrml2.exe";
    /// Leads the list of the nodes that could not be shown, in the message of a file that was read.
    static constexpr const char* NotShown = "Not shown: ";

private:
    /// Parses and translates the file. On success `imported` is the result; it may be null for a file whose nodes
    /// make nothing.
    Result scanVRMLFile(const String& file, SmartPtr<Yx::Object>& imported);
    /// The node whose walk translates the file: the only root when it is a group, else a new group of the roots.
    static SmartPtr<VRMLNode> translationRoot(const VRMLParser& parser);
    struct Translation {
        String lost;      ///< The nodes that could not be shown, and why; empty when none.
        int facesLeftOut; ///< Faces that gave no triangles.
    };
    /// Has every node below `top` make its scene objects.
    static Translation translate(VRMLNode& top, const String& folder, uint32_t numNodes);
    /// The scene object of the top node, in the models' layer; null when it makes nothing to show, as a group that
    /// `gathers` the file's nodes and holds none of them.
    static SmartPtr<Yx::Object> resultOf(const VRMLNode& top, bool gathers);
    /// Converts a VRML 1.0 file and reads the result. Ok or WrongFormat.
    Result loadConverted(const String& file, SmartPtr<Yx::Object>& imported);
    /// Drops what was imported, and says why, where it nests deeper in the model than a model file holds: the model
    /// could not be saved. Ok or OutOfRange.
    Result refuseTooDeep(SmartPtr<Yx::Object>& imported);
    /// Keeps the exception on the model's root for the record, and its words for the user.
    Result failWith(const Yx::Exception& exception);

    String m_fileName;
    SmartPtr<Yx::Object> m_object;
};

} // namespace Yx3d
