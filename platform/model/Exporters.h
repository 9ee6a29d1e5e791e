#pragma once

#include "base/BaseNode.h"
#include "base/Mat4d.h"

namespace Yx {

class ExportHelper;
class Object;

/// Writes objects of one library in one format, one at a time, into an export that a host has begun. Any thread.
class ExportExtension : public BaseNode {
    KW_CLASS(ExportExtension, BaseNode)
public:
    /// `transform` leads from the object's coordinates to the file's; null stands for the identity.
    virtual bool exportData(Object* object, const Mat4d<double>* transform, ExportHelper* helper) = 0;
};

/// What a library offers a model for writing its objects in the three object formats.
class ExternalExporter : public BaseNode {
    KW_CLASS(ExternalExporter, BaseNode)
public:
    virtual ExportExtension* getDxfExporter() const = 0;
    virtual ExportExtension* getIgesExporter() const = 0;
    virtual ExportExtension* getVrmlExporter() const = 0;
};

} // namespace Yx
