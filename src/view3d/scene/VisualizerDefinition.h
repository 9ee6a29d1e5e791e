#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <string_view>

namespace Yx3d {

/// Names one of the small models that ship with the library: a symbol, or a manipulator's handles.
struct VisualizerDefinition {
    std::string_view name;       ///< Given to the loaded node.
    std::string_view fileName;   ///< Relative to the library's data folder.
    std::string_view objectName; ///< What to take from the file.
    Vec3f color{1, 0.4f, 0};     ///< Of the sphere that stands in when the file holds no node.
};

// clang-format off
inline constexpr VisualizerDefinition
    VIS_SCANPOS{"Scanner Visualizer", "scanner.Yxmod", "Scanner", {1, 0, 0.2f}},
    VIS_PHOTOCAMPOS{"PhotoCamera Visualizer", "photocam.Yxmod", "camera.wrl", {0.666f, 0.666f, 0.2f}},
    VIS_CAMERAPOS{"Camera Visualizer", "camera.Yxmod", "camera.wrl", {0, 1, 0.2f}},
    VIS_ORIGINPOS{"Origin Visualizer", "origin.Yxmod", "origin.wrl"},
    VIS_MANIPULATOR_EMPTY{"Manipulator", "Manipulators/Manipulator_EMPTY.YxMod", "Manipulator"},
    VIS_MANIPULATOR_ROT_X{"Manipulation Handle Rotate X", "Manipulators/Manipulator_ROT_X.YxMod", "RotX"},
    VIS_MANIPULATOR_ROT_Y{"Manipulation Handle Rotate Y", "Manipulators/Manipulator_ROT_Y.YxMod", "RotY"},
    VIS_MANIPULATOR_ROT_Z{"Manipulation Handle Rotate Z", "Manipulators/Manipulator_ROT_Z.YxMod", "RotZ"},
    VIS_MANIPULATOR_ROT_ZB{"Manipulation Handle Rotate Z Broad", "Manipulators/Manipulator_ROT_ZB.YxMod", "RotZ"},
    VIS_MANIPULATOR_MOVE_XY{"Move XY", "Manipulators/Manipulator_MOVE_XY.YxMod", "Move XY"},
    VIS_MANIPULATOR_MOVE_XZ{"Move XZ", "Manipulators/Manipulator_MOVE_XZ.YxMod", "Move XZ"},
    VIS_MANIPULATOR_MOVE_YZ{"Move YZ", "Manipulators/Manipulator_MOVE_YZ.YxMod", "Move YZ"},
    VIS_MANIPULATOR_SCALE_PROP{"Scale Proportional", "Manipulators/Manipulator_SCALE_PROP.YxMod", "Scale Proportional"},
    VIS_MANIPULATOR_SCALE_X{"Scale X", "Manipulators/Manipulator_SCALE_X.YxMod", "Scale X"},
    VIS_MANIPULATOR_SCALE_Y{"Scale Y", "Manipulators/Manipulator_SCALE_Y.YxMod", "Scale Y"},
    VIS_MANIPULATOR_SCALE_Z{"Scale Z", "Manipulators/Manipulator_SCALE_Z.YxMod", "Scale Z"};
// clang-format on

} // namespace Yx3d
