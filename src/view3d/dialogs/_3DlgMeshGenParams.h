#pragma once

#include "ui/DlgWindow.h"
#include "view3d/fitting/MeshGenParamsInput.h"

namespace Yx3d {

/// "Mesh Generation Parameters": how a mesh fit makes its mesh of scan points. The mesh-fit commands run it modally
/// and read it through MeshGenParamsInput. Both check boxes start set; OK refuses a value that is no number. UI
/// thread.
class _3DlgMeshGenParams : public Yx::DlgWindow, public MeshGenParamsInput {
    KW_CLASS(_3DlgMeshGenParams, Yx::DlgWindow)
public:
    _3DlgMeshGenParams();

    void getValues() override;
    void setValues() override;

    double getDistanceThreshold() const override;
    double getAngle() const override;
    double getEdgeLength() const override;
    int getMinBorderSize() const override;
    bool isSimplificationActive() const override { return m_simplification != 0; }
    bool isTriangleRemovalActive() const override { return m_triangleRemoval != 0; }

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    /// Metres, or radians, of a display text; 0 for one that is no number.
    template <class Converter>
    static double internalOf(const Converter& converter, const String& text);

    String m_distanceThreshold = "0.01";
    String m_angle = "0.17453292519943295769236907684886";
    String m_minBorderSize = "3";
    String m_edgeLength = "0.2";
    int m_simplification = 0;
    int m_triangleRemoval = 0;
};

/// "Mesh Fit Properties": the names of a mesh fit and of the mesh that it belongs to, and its counts. UI thread.
class _3DlgMeshFitProperties : public Yx::DlgWindow {
    KW_CLASS(_3DlgMeshFitProperties, Yx::DlgWindow)
public:
    _3DlgMeshFitProperties();

    void getValues() override;
    void setValues() override;

protected:
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    String m_meshName, m_name, m_points, m_triangles;
};

} // namespace Yx3d
