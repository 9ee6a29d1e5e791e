#pragma once

#include "view3d/Yx3d.h"

#include <cstdint>

namespace Yx3d {

/// What iRender3D::beginDraw is asked to do.
namespace DrawFlag {
enum : int {
    None = 0,
    ClearDepth = 0x04,
    ClearColor = 0x08,
    Selection = 0x20,      ///< A pick frame: objects are named instead of shown.
    EyeFixedLights = 0x40, ///< Sends the light directions again.
    FinalFrame = 0x80,     ///< The last step of a refinement.
    Interactive = 0x100,
    Clear = ClearDepth | ClearColor,
};
}

/// A depth-stencil code: one of the depth modes, with at most one of the stencil modes added.
namespace ZBufMode {
enum : int {
    Keep = -1,
    Off = 0,
    Always = 1,
    LessNoWrite = 2,
    Less = 3, ///< The usual one.
    EqualNoWrite = 4,
    GreaterEqualNoWrite = 5,
    NoWrite = 6, ///< Leaves the test as it is.
    LessEqualNoWrite = 7,
    DepthBits = 0x0F,

    OutsideMask = 0x10,        ///< Draws where the stencil is not set.
    OutsideMaskErasing = 0x20, ///< The same, and clears the stencil where it hid a fragment.
    EraseMask = 0x40,          ///< Draws everywhere, and clears the stencil there.
};
}

/// How a fragment is combined with the frame. In an appearance, the low byte holds a transparency.
namespace MixMode {
enum : uint32_t {
    Copy = 0,
    Multiply = 0x1000'0000,
    MultiplyTwice = 0x2000'0000,
    Add = 0x3000'0000,
    Alpha = 0x4000'0000,
    Invisible = 0x5000'0000,
    AddByFrameAlpha = 0x6000'0000,
    FunctionBits = 0xF000'0000,
    TransparencyBits = 0xFF,
};
}

namespace LineFlag {
enum : int {
    Segments = 0, ///< The points are taken in pairs.
    Strip = 1,
    Stippled = 2, ///< With the current pattern.
};
}

/// The stipple pattern of an unbroken line.
inline constexpr int SolidLine = 0xFFFF;

/// Bits of Draw3dInfo::highlightMode.
namespace Highlight {
enum : int {
    None = 0,
    Look = 1,   ///< Nodes draw with their selection appearance.
    Marker = 2, ///< Nodes draw their selection marks.
};
}

/// Which faces are left out.
enum class CullingMode { None = 0, Back = 1, Front = 2 };

enum class BackgroundMode { Gradient = 0, Environment = 1, Uniform = 2 };

enum class OcclusionMode { Off = 0, AmbientOcclusion = 1, EyeDomeLighting = 2 };

enum class CoordColoringMode { Off = 0, Distance = 1, Z = 2, Y = 3, X = 4, Xyz = 5, Normal = 6 };

enum class PointRenderingMode { PC1Legacy = 0, RawScan = 1, PC2SingleCloud = 2, PC2MultiClouds = 3 };

} // namespace Yx3d
