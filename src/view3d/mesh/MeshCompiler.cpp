/*
 * Groups the mesh nodes below a branch by how they are drawn and folds each group into its first
 * mesh, or says in words why meshes stay apart. Both tasks collect the same meshes and sort them
 * with the same grouping, so that the explanations agree with what a merge does. A merge first
 * builds a joined geometry for each group while its members are still in the tree, and afterwards
 * removes the members that were folded in. The explanations change nothing in the branch.
 */
#include "view3d/mesh/MeshCompiler.h"

#include "model/AppInterface.h"
#include "model/ObjectNames.h"
#include "view3d/Strings.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

#include <functional>
#include <set>

namespace Yx3d {
namespace {

using Meshes = Yx::MutableObjectList<_3Mesh>;

/// The scenes of the views hang below the model's root too, and their nodes are only copies.
Meshes meshesBelow(Yx::Object* root)
{
    // A null root gives an empty list, so callers need no check of their own.
    Meshes meshes = root ? root->collect<_3Mesh>() : Meshes();
    std::erase_if(meshes, [](const auto& mesh) { return mesh->isIn3Tree(); });
    return meshes;
}

// The order is fixed, so that the attributes of two geometries can be compared pair by pair. A
// missing attribute is a null entry and not left out.
std::array<const _3BufferItem*, 3> vertexAttributesOf(const _3Geometry& geometry)
{
    return {geometry.getNormalBuffer(), geometry.getColorBuffer(), geometry.getTexCoordBuffer(0)};
}

/// Of anything else, a merge would lose or misplace a part.
bool hasPlainBuffers(const _3Geometry& geometry)
{
    // The index offsets of a merge count vertices, so an attribute of another length would slide
    // against the vertices of the next member. With 4 vertices and 3 colours, for example, the
    // colours of the following mesh would begin one vertex too early.
    const _3BufferItem* vertices = geometry.getVertexBuffer();
    return vertices && geometry.getIndexBuffer() && geometry.getNumTexCoordBuffers() <= 1 &&
           std::ranges::all_of(vertexAttributesOf(geometry), [&](const _3BufferItem* attribute) {
               return !attribute || attribute->getCount() == vertices->getCount();
           });
}

/// Two strips or fans in one index list would be joined by faces that neither has.
bool isConnected(MeshType type)
{
    return type == MeshType::TriangleStrip || type == MeshType::TriangleFan || type == MeshType::LineStrip;
}

/// Whether something else than the mesh and its copies in the views would change with its geometry.
bool isInstanced(const _3Mesh& mesh)
{
    // The geometry is read without a check, so the caller must have made sure that there is one.
    return mesh.getGeometry()->getNumHosts() > 1 ||
           std::ranges::any_of(mesh.extractSharedObjects(), &_3Object::isInMainTree);
}

bool isMergeable(const _3Mesh& mesh)
{
    // The order of the tests matters: the geometry must be known to exist before its buffers are
    // looked at, and before `isInstanced` reads it.
    const _3Geometry* geometry = mesh.getGeometry();
    return mesh.getAppearance() && geometry && hasPlainBuffers(*geometry) && !isConnected(geometry->getMeshType()) &&
           !isInstanced(mesh);
}

/// Both are missing, or the bits that their kinds have in common are those of `kind`.
bool shareKind(const _3BufferItem* a, const _3BufferItem* b, BufferKind kind)
{
    // When just one of the two is missing, the comparison of the pointers is false, so a mesh with
    // normals never joins one without.
    return a && b ? (unsigned(a->getKind()) & unsigned(b->getKind())) == unsigned(kind) : a == b;
}

bool haveAlikeGeometries(const _3Mesh& first, const _3Mesh& second)
{
    const _3Geometry &a = *first.getGeometry(), &b = *second.getGeometry();
    // Positions and the three optional attributes must all be static, and the indices of the
    // single index kind, since `joined` makes its buffers of just these kinds.
    const auto areStatic = [](const auto* x, const auto* y) { return shareKind(x, y, BufferKind::Static); };
    return a.getMeshType() == b.getMeshType() && a.getCullingMode() == b.getCullingMode() &&
           shareKind(a.getIndexBuffer(), b.getIndexBuffer(), BufferKind::SingleIndex) &&
           areStatic(a.getVertexBuffer(), b.getVertexBuffer()) &&
           std::ranges::equal(vertexAttributesOf(a), vertexAttributesOf(b), areStatic);
}

bool areDrawnAlike(const _3Mesh& first, const _3Mesh& second)
{
    // Comparing the pointers first spares the comparison by content for meshes that share one
    // appearance object.
    return haveAlikeGeometries(first, second) && (first.getAppearance() == second.getAppearance() ||
                                                  first.getAppearance()->isIdentical(second.getAppearance()));
}

/// Only those of two meshes or more, each of meshes that are `alike` to its first.
std::vector<Meshes> sortIntoGroups(const Meshes& meshes, bool (*alike)(const _3Mesh&, const _3Mesh&))
{
    // Groups arise in the order in which their first meshes are met, and that first mesh later
    // receives the merged geometry. A mesh is compared with the front of each group and not with
    // the other members, so the cost grows with meshes times groups.
    std::vector<Meshes> groups;
    for (size_t i = 0; i < meshes.size(); ++i) {
        Yx::ProgressBar::progress(int(100 * i / meshes.size()));
        const SmartPtr<_3Mesh>& mesh = meshes[i];
        if (!isMergeable(*mesh))
            continue;
        // A mesh that matches no group opens one of its own, which may stay alone until the loop
        // has ended.
        const auto match =
            std::ranges::find_if(groups, [&](const Meshes& group) { return alike(*group.front(), *mesh); });
        (match == groups.end() ? groups.emplace_back() : *match).push_back(mesh);
    }
    // Groups of one can be dropped only after the loop, because a later mesh might still have
    // joined them.
    std::erase_if(groups, [](const Meshes& group) { return group.size() < 2; });
    return groups;
}

/// One kind of buffer of all members in one; null when they have none. `adapt(mesh, elements)` is called on each
/// member's share.
template <class T>
SmartPtr<_3BufferItem> joined(const Meshes& group, const auto& bufferOf, BufferKind kind, auto adapt)
{
    // A member without this buffer contributes an empty span, which the sum and the copy both take
    // as nothing.
    const auto elementsOf = [&](const _3Mesh& mesh) {
        const _3BufferItem* buffer = std::invoke(bufferOf, *mesh.getGeometry());
        return buffer ? buffer->getElements<T>() : std::span<const T>();
    };
    // The sizes are added up first, because the buffer is made once in its final length.
    size_t total = 0;
    for (const auto& mesh : group)
        total += elementsOf(*mesh).size();
    // An attribute that the group lacks stays missing in the merged geometry. As all members agree
    // with the first on which attributes exist, a joined attribute again has one element for each
    // joined vertex.
    if (total == 0)
        return nullptr;

    auto result = make<_3BufferItem>(total, sizeof(T), kind);
    const BufferWriter<T> all(result);
    auto next = all.begin();
    for (const auto& mesh : group) {
        // `start` takes the old position and `next` moves behind the copied elements. With members
        // of 4 and 6 elements, the first share is 0 to 3 and the second 4 to 9. `adapt` sees the
        // copy, so the source buffers stay as they were.
        const auto start = std::exchange(next, std::ranges::copy(elementsOf(*mesh), next).out);
        adapt(*mesh, std::span<T>(start, next));
    }
    return result;
}

SmartPtr<_3Geometry> mergedGeometry(const Meshes& group)
{
    // Positions and normals need the same matrix but a different member function of it, which is
    // passed in as a pointer to member.
    const auto intoFirstFrame = [&group](auto transform) {
        return [&group, transform](const _3Mesh& mesh, std::span<Vec3f> elements) {
            const Mat4d<double> trafo = mesh.calcTrafoTo(group.front());
            // This holds at least for the first mesh itself, whose elements then stay exactly as
            // they were copied.
            if (trafo.isIdentity())
                return;
            for (const Mat4f matrix(trafo); Vec3f & element : elements)
                element = (matrix.*transform)(element);
        };
    };
    // The offset lives in the lambda and grows from one call to the next, so it relies on `joined`
    // calling it once for each member, in the order of the group. If the first mesh has 4
    // vertices, index 0 of the second becomes 4. The vertices must be joined in that same order.
    const auto afterEarlierVertices = [offset = uint32_t(0)](const _3Mesh& mesh, std::span<uint32_t> indices) mutable {
        for (uint32_t& index : indices)
            index += offset;
        offset += uint32_t(mesh.getGeometry()->getVertexBuffer()->getCount());
    };
    const auto unchanged = [](const _3Mesh&, auto) {};
    const auto firstStage = [](const _3Geometry& geometry) { return geometry.getTexCoordBuffer(0); };

    using enum BufferKind;
    // What is not replaced below, such as the mesh type and the culling mode, comes from the first
    // mesh. The joined buffers are read from the members and not from this duplicate, so the order
    // of the setters is free.
    auto merged = Yx::duplicateOf(*group.front()->getGeometry());
    merged->setIndexBuffer(joined<uint32_t>(group, &_3Geometry::getIndexBuffer, SingleIndex, afterEarlierVertices));
    merged->setVertexBuffer(
        joined<Vec3f>(group, &_3Geometry::getVertexBuffer, Static, intoFirstFrame(&Mat4f::transformPoint)));
    merged->setNormalBuffer(
        joined<Vec3f>(group, &_3Geometry::getNormalBuffer, Static, intoFirstFrame(&Mat4f::transformDirection)));
    merged->setColorBuffer(joined<Rgb8>(group, &_3Geometry::getColorBuffer, Static, unchanged));
    merged->setTexCoordBuffer(joined<Vec2f>(group, firstStage, Static, unchanged), 0);
    return merged;
}

void removeWithEmptyAncestors(SmartPtr<Yx::Object> object)
{
    // The parent is fetched before the removal, after which the object could no longer name it.
    // The climb ends at the first ancestor that still has a child, or at the top of the tree.
    do {
        const SmartPtr<Yx::Object> parent = object->getParent();
        object->remove();
        object = parent;
    } while (object && object->getNumChildren() == 0);
}

} // namespace

size_t MeshCompiler::merge(Yx::Object* root)
{
    // The grouping runs in a lambda so that its progress bar is gone before the one for merging
    // starts.
    const std::vector<Meshes> groups = [root] {
        const Yx::ProgressBar bar(loadString(StringId::SortingMeshes));
        return sortIntoGroups(meshesBelow(root), areDrawnAlike);
    }();
    const Yx::ProgressBar bar(loadString(StringId::MergingMeshes));
    size_t merged = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        // The other members must still be in the tree here, since their transforms into the frame
        // of the first are worked out from their places in it.
        groups[i].front()->getGeoContainer()->setGeometry(mergedGeometry(groups[i]));
        // A group of 5 leaves one mesh and counts as 4 removed.
        merged += groups[i].size() - 1;
        Yx::ProgressBar::progress(int(100 * i / groups.size()));
    }
    // Only now: a mesh below one that has left the tree has no place in it any more.
    for (const Meshes& group : groups)
        std::ranges::for_each(group | std::views::drop(1), removeWithEmptyAncestors);
    return merged;
}

bool MeshCompiler::somethingToMerge(Yx::Object* root)
{
    return !meshesBelow(root).empty();
}

namespace {

/// Why `left`, of the `total` meshes below the branch `name`, are not merged, as part of a sentence. Beside others
/// that are merged, one that could be is drawn unlike every other.
String whyNotMerged(const Meshes& left, size_t total, const String& name, bool besideMerged)
{
    // "the 3 meshes below X", or "1 of the 3 meshes below X".
    const auto meshesOf = [&](size_t count) {
        const String all = "the " + String(std::to_string(total)) + " meshes below " + name;
        return count == total ? all : String(std::to_string(count)) + " of " + all;
    };
    std::vector<String> reasons;
    const auto tell = [&](const auto& which, const char* one, const char* several) {
        // A reason that applies to no mesh is left out of the text.
        if (const auto count = size_t(std::ranges::count_if(left, which)))
            reasons.push_back(meshesOf(count) + " " + (count == 1 ? one : several));
    };
    const auto drawable = [](const SmartPtr<_3Mesh>& mesh) {
        return mesh->getAppearance() && mesh->getGeometry() && hasPlainBuffers(*mesh->getGeometry());
    };
    // The tests exclude one another: each later one first rules out the earlier ones. A mesh is
    // therefore counted under one reason, even if it is both instanced and drawn in strips.
    tell(std::not_fn(drawable), "has no geometry or parts that a merge cannot join",
         "have no geometry or parts that a merge cannot join");
    // A mesh fit keeps the geometry of its mesh.
    tell([&](const auto& mesh) { return drawable(mesh) && isInstanced(*mesh); },
         "shares its geometry with a fit or another object", "share their geometry with a fit or another object");
    tell(
        [&](const auto& mesh) {
            return drawable(mesh) && !isInstanced(*mesh) && isConnected(mesh->getGeometry()->getMeshType());
        },
        "is drawn in strips or fans", "are drawn in strips or fans");
    Meshes free = left;
    // What remains are the meshes that could be merged by themselves and lack a partner.
    std::erase_if(free, [](const auto& mesh) { return !isMergeable(*mesh); });
    // Without merged meshes beside it, a single free mesh gets no reason: those given for the
    // others already tell why it has no partner.
    if (free.size() == 1 && besideMerged) {
        reasons.push_back(meshesOf(1) + " is drawn unlike every other");
    } else if (free.size() >= 2) {
        // A fitted mesh, for one, has a texture of its own.
        reasons.push_back(
            sortIntoGroups(free, haveAlikeGeometries).empty()
                ? "no two of " + meshesOf(free.size()) + " are drawn alike"
                : meshesOf(free.size()) +
                      " have each an appearance of their own, and only meshes of one appearance are merged");
    }
    String text;
    // Two reasons read "A; and B", three read "A; B; and C".
    for (size_t i = 0; i < reasons.size(); ++i)
        text += String(i == 0 ? "" : i + 1 == reasons.size() ? "; and " : "; ") + reasons[i];
    return text;
}

String quotedName(const Yx::Object* root)
{
    return root ? Yx::quotedName(*root) : String("\"\"");
}

} // namespace

String MeshCompiler::whyNothingMerges(Yx::Object* root)
{
    const Meshes meshes = meshesBelow(root);
    const String name = quotedName(root);
    if (meshes.empty())
        return "there is no mesh below " + name;
    if (meshes.size() == 1)
        return name + " holds one mesh only";
    // An empty text tells the caller that a merge would remove something.
    if (!sortIntoGroups(meshes, areDrawnAlike).empty())
        return {};
    return whyNotMerged(meshes, meshes.size(), name, false);
}

String MeshCompiler::whatMergeLeaves(Yx::Object* root)
{
    const Meshes meshes = meshesBelow(root);
    const std::vector<Meshes> groups = sortIntoGroups(meshes, areDrawnAlike);
    // If nothing merges at all, `whyNothingMerges` has the answer and this one stays silent.
    if (groups.empty())
        return {};
    // Membership goes by the address of the node, as two different meshes may well be drawn alike.
    std::set<const _3Mesh*> merged;
    for (const Meshes& group : groups) {
        for (const auto& mesh : group)
            merged.insert(mesh.get());
    }
    Meshes left = meshes;
    std::erase_if(left, [&](const auto& mesh) { return merged.contains(mesh.get()); });
    return left.empty() ? String() : whyNotMerged(left, meshes.size(), quotedName(root), true);
}

} // namespace Yx3d
