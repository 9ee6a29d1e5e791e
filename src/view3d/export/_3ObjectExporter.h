#pragma once

#include "base/String.h"
#include "model/Exporters.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Only the object exporter makes the format exporters.
class ExporterKey {
    friend class _3ObjectExporter;
    ExporterKey() = default;
};

/// Writes scene objects as DXF: meshes as polyface meshes, the rest through the export's own entities.
class _3DXFExporter : public Yx::ExportExtension {
    KW_CLASS(_3DXFExporter, Yx::ExportExtension)
public:
    explicit _3DXFExporter(ExporterKey) {}

    /// Always true.
    bool exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper) override;
};

/// Hands scene objects on to an IGES export: meshes triangle by triangle as planar faces.
class _3IGESExporter : public Yx::ExportExtension {
    KW_CLASS(_3IGESExporter, Yx::ExportExtension)
public:
    explicit _3IGESExporter(ExporterKey) {}

    /// Always true.
    bool exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper) override;
};

/// The objects of a model context's libraries, in the three object formats. Each context holds one; copies share
/// the format exporters. Any thread.
class _3ObjectExporter : public Yx::ExternalExporter {
    KW_CLASS(_3ObjectExporter, Yx::ExternalExporter)
public:
    static SmartPtr<_3ObjectExporter> create();

    explicit _3ObjectExporter(ExporterKey);
    _3ObjectExporter(const _3ObjectExporter& other);
    _3ObjectExporter& operator=(const _3ObjectExporter& other);
    ~_3ObjectExporter() override;

    Yx::ExportExtension* getDxfExporter() const override { return m_dxf.get(); }
    Yx::ExportExtension* getIgesExporter() const override { return m_iges.get(); }
    Yx::ExportExtension* getVrmlExporter() const override { return m_vrml.get(); }

private:
    SmartPtr<Yx::ExportExtension> m_dxf, m_iges, m_vrml;
};

} // namespace Yx3d
