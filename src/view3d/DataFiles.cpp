/*
 * Finds the folder of the shipped data files from the path of the loaded library, once, at the
 * first request.
 */
#include "view3d/DataFiles.h"

#include "base/Module.h"

namespace fs = std::filesystem;

namespace Yx3d {
namespace {

fs::path findDataFolder()
{
    std::error_code error;
    const fs::path library = fs::weakly_canonical(Module::fileOf(reinterpret_cast<void*>(&findDataFolder)), error);
    // For /opt/app/lib/x.so this is /opt/app; for /opt/app/lib/arch/x.so it is /opt/app/lib, hence
    // the second candidate.
    const fs::path prefix = library.parent_path().parent_path();
    // Some systems keep libraries one level deeper, in lib/<architecture>.
    const fs::path usual = prefix / "share/yx3d", higher = prefix.parent_path() / "share/yx3d";
    return !fs::exists(usual, error) && fs::exists(higher, error) ? higher : usual;
}

} // namespace

fs::path dataFile(std::string_view name)
{
    static const fs::path folder = findDataFolder();
    return folder / name;
}

} // namespace Yx3d
