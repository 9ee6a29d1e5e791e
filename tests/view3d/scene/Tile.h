/*
 * Provides a small drawable square for tests, both as a scene node and as a model object that gets
 * such a node as its 3D aspect. Tile::create registers the constructor for its class and then
 * makes the object; the constructor's build makes the TileNode, attaches it and lets it observe
 * the tile. When drawn, the node takes its placement from the matrix stack of the Draw3dInfo.
 */
#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "model/Transform.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

/// The square from (0, 0) to (2, 2) in the plane z = 0, facing up.
inline SmartPtr<_3Geometry> makeSquare()
{
    const auto square = make<_3Geometry>();
    square->setVertexBuffer(_3BufferItem::from(std::vector<Vec3f>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
    square->setNormalBuffer(_3BufferItem::from(std::vector<Vec3f>(4, {0, 0, 1})));
    // Both triangles run counter-clockwise seen from +z, in line with the normals: for 0, 1, 2 the
    // cross product of the edges (2,0,0) and (2,2,0) is (0,0,4).
    square->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{0, 1, 2, 0, 2, 3}, BufferKind::SingleIndex));
    return square;
}

/// The simplest node that draws something.
class TileNode : public _3Object {
    KW_CLASS(TileNode, _3Object)
public:
    static SmartPtr<TileNode> create()
    {
        const auto container = make<_3GeoContainer>();
        container->setGeometry(makeSquare());
        container->setAppearance(_3Appearance::withColor({0, 0.8f, 0}));
        container->getAppearance()->getMaterial()->setEmissiveColor({0, 0.4f, 0});
        const auto node = make<TileNode>();
        node->setData(container);
        return node;
    }

    // The box is that of the bare geometry, (0,0,0) to (2,2,0), without any placement.
    Yx::Box getBBox() const override { return getGeometry()->inqBBox(); }

    int draw3d(Draw3dInfo& info) override
    {
        // The flags must be brought up to date first, since isVisible is asked right after.
        updateVisibilityFlgs(info);
        if (!isVisible(info))
            return drawChildren() ? Visit::Continue : Visit::SkipChildren;

        // The stack must hold at least one matrix by now, as top() and size() - 1 both count on
        // it.
        const Mat4f modelView = info.getMatrixStack().top();
        visualizeSelection(modelView * info.getMatrixStack().peek(info.getMatrixStack().size() - 1).inverted(), info);
        iRender3D& renderer = *info.getRenderer3D();
        // Applied before the branch, so it holds for both ways of drawing.
        renderer.applyAppearance(getAppearance());
        if (getVisibleNameFlg()) {
            drawLabledObject(info, modelView, getAppearance());
        } else {
            renderer.loadMatrix(modelView);
            renderer.drawObject(*this);
        }
        return Visit::Continue;
    }
};

/// A data-model object that shows as a TileNode.
class Tile : public Yx::Object3d {
    KW_CLASS(Tile, Yx::Object3d)
public:
    static SmartPtr<Tile> create()
    {
        struct Constructor : AspectConstructor<Tile> {
            void build(Tile& tile) override
            {
                const auto node = TileNode::create();
                tile.set3dAspect(node);
                // Messages sent through the tile reach its node by this observer.
                tile.attr(MessageAttr).addObserver(node);
            }
        };
        // Must come before the tile's aspect is asked for; repeated calls just register a new
        // constructor for the same class.
        set3dAspectConstructor(Class(), make<Constructor>());
        return make<Tile>();
    }
};

} // namespace Yx3d
