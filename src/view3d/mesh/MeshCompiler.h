#pragma once

#include "model/Object.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Folds the mesh nodes of a branch that are drawn alike into one each, so that they take one draw call.
/// It takes no lock: for a branch that views show, the caller holds the write lock of all views.
class MeshCompiler {
public:
    /// The first mesh of each group takes the triangles of the others. Those are removed, with their children and with
    /// the ancestors that this leaves empty. Returns how many were removed so.
    static size_t merge(Yx::Object* root);
    /// True as soon as there is one mesh node.
    static bool somethingToMerge(Yx::Object* root);
    /// The reason, as part of a sentence, why `merge` would remove no mesh of the branch; empty where it would.
    static String whyNothingMerges(Yx::Object* root);
    /// Where `merge` would merge some meshes of the branch but not all: why the others stay, as part of a sentence;
    /// else empty.
    static String whatMergeLeaves(Yx::Object* root);
};

} // namespace Yx3d
