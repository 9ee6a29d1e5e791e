/*
 * Bundles one exporter for each of DXF, IGES and VRML, made together under one key and held
 * through shared pointers.
 */
#include "view3d/export/_3ObjectExporter.h"

#include "view3d/export/_3VRMLExporter.h"

namespace Yx3d {

SmartPtr<_3ObjectExporter> _3ObjectExporter::create()
{
    return make<_3ObjectExporter>(ExporterKey());
}

_3ObjectExporter::_3ObjectExporter(ExporterKey key)
    : m_dxf(make<_3DXFExporter>(key)), m_iges(make<_3IGESExporter>(key)), m_vrml(make<_3VRMLExporter>(key))
{}

// The base is built afresh; only the pointers are taken over, so both objects then use the same
// format exporters.
_3ObjectExporter::_3ObjectExporter(const _3ObjectExporter& other)
    : Yx::ExternalExporter(), m_dxf(other.m_dxf), m_iges(other.m_iges), m_vrml(other.m_vrml)
{}

_3ObjectExporter& _3ObjectExporter::operator=(const _3ObjectExporter& other)
{
    m_dxf = other.m_dxf;
    m_iges = other.m_iges;
    m_vrml = other.m_vrml;
    return *this;
}

_3ObjectExporter::~_3ObjectExporter()
{
    m_dxf.reset();
    m_iges.reset();
    m_vrml.reset();
}

} // namespace Yx3d
