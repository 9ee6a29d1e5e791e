#pragma once

#include "model/DataManager.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Imports an OBJ file as one transform with a data-model mesh for each of its parts. The vertices are centred, so
/// that they stay small numbers, and the transform carries their place.
class OBJDataHandler : public Yx::DataHandler {
    KW_CLASS(OBJDataHandler, Yx::DataHandler)
public:
    OBJDataHandler() : DataHandler("obj", {"obj"}) {}

    SmartPtr<Yx::DataHandler> duplicate() const override { return make<OBJDataHandler>(); }
    Result preLoad(const String& file) const override;
    /// MaterialMissing and TextureMissing are successes, and the user is told of them.
    Result load(const String& file) override;
    Result addToTree(Yx::RootObject& root, SmartPtr<Yx::Object>& added) override;
    /// Has the UI thread make meshes visible in every view.
    void postAddToTree() override;

private:
    /// From the file's coordinates to the model's, by the import settings.
    static Mat4d<double> getCustomTransform();
    static Mat4d<double> getCustomOrientation();
    static double getCustomScaling();

    SmartPtr<Yx::Transform> m_object;
    String m_fileName;
};

} // namespace Yx3d
