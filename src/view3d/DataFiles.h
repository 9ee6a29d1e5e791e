#pragma once

#include "view3d/Yx3d.h"

#include <filesystem>
#include <string_view>

namespace Yx3d {

/// The pictures that ship beside the library. Its symbols are named by their VisualizerDefinition.
namespace DataFile {
inline constexpr std::string_view Logo = "didadad3o.bmp";
inline constexpr std::string_view ScanColors = "colors.tif";
inline constexpr std::string_view EnvironmentMap = "ID_ENVIRONMENT_MAP.jpg";
inline constexpr std::string_view QuickViewSpinner = "ID_QUICKVIEW_SPINNER.png";
inline constexpr std::string_view QuickViewLogo = "ID_QUICKVIEW_LOGO.png";
} // namespace DataFile

/// The path of a file in share/yx3d, in the build tree or the installation that the library was loaded from.
/// An absolute name stays as it is.
std::filesystem::path dataFile(std::string_view name);

} // namespace Yx3d
