#pragma once

#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

class MeasureObject3dAspectConstructor : public AspectConstructor<Yx::MeasureObject> {
    KW_CLASS(MeasureObject3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::MeasureObject& measurement) override;
};

class DocumentationObject3dAspectConstructor : public AspectConstructor<Yx::DocumentationObject> {
    KW_CLASS(DocumentationObject3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::DocumentationObject& object) override;
};

/// Gives measurements and documentation objects a new constructor each, or takes them away.
void registerAnnotationAspectConstructors();
void unregisterAnnotationAspectConstructors();

} // namespace Yx3d
