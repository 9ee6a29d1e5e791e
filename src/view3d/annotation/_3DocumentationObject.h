#pragma once

#include "view3d/material/_3Texture.h"
#include "view3d/shapes/_3LabelObject.h"
#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

/// The place and the links of a documentation object, shared by its node in every view. Any thread.
class _3DocumentationAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3DocumentationAttrContainer, _3PrimitiveAttrContainer)
public:
    static constexpr Yx::AttrDefinition<std::vector<String>> Hyperlinks{2, "Hyperlinks"};
    /// 1 and 2 paint the label red and green; the colour stays when it returns to 0.
    static constexpr Yx::AttrDefinition<int> PositionState{3, "PositionState"};
    YX_ATTRIBUTES(Hyperlinks, PositionState)

    std::vector<String> getLinks() const { return get(Hyperlinks); }
};

/// A label at a point of the scene that carries links to documents. Its caption shows the first link, and a double
/// click on the caption opens it. Drawn on the render thread; clicks arrive on any thread.
class _3DocumentationObject : public _3LabelObject {
    KW_CLASS(_3DocumentationObject, _3LabelObject)
public:
    static constexpr Vec3f LinkColor{0, 0, 0.7f};

    _3DocumentationObject();
    void init(CreateType type, const Yx::AttrContainer* source) override;
    /// Opens the first link on a double click on the caption.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    _3DocumentationAttrContainer* getDocuAttrContainer() const;
    void drawLabel(Draw3dInfo& info) override;

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgDocumentationObject"; }
    std::vector<String> getLinks() const;
    /// Empty without links.
    String getMainLink() const;
    bool hasLink() const { return !getMainLink().isEmpty(); }
    bool isLinkHit(Vec2f pixel) const { return hasLink() && isTextHit(pixel); }

    void drawText(const Painting& painting) override;
    void drawLink(const Painting& painting) override;
    _3Texture* getIconTexture() const override;

private:
    void openMainLink();
    /// Whether a dialog edits the object that this node shows, or the node of another view of it.
    bool isPropertiesDialogOpen() const;
};

} // namespace Yx3d
