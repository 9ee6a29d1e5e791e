#pragma once

#include "support/TempFolder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Fuzz {

/// Feeds any bytes to one reader, and then uses what it has read. One lives at a time, on the main thread.
class Target {
public:
    using Factory = std::unique_ptr<Target> (*)();
    static const std::map<std::string, Factory>& all();

    Target() { setenv("XDG_CACHE_HOME", m_folder.path().c_str(), true); }
    virtual ~Target() = default;

    /// Sound inputs to start from.
    virtual std::vector<std::string> seeds() = 0;
    /// False when the reader refused the input in the way that it promises. Any exception is a finding.
    virtual bool run(std::string_view input) = 0;

protected:
    const Yx::TempFolder m_folder;
};

std::unique_ptr<Target> makePtxTarget();
std::unique_ptr<Target> makePlyTarget();
std::unique_ptr<Target> makeOctreeTarget();
std::unique_ptr<Target> makeObjTarget();
std::unique_ptr<Target> makeModelTarget();
std::unique_ptr<Target> makeDrawnModelTarget();
std::unique_ptr<Target> makeWrlTarget();
std::unique_ptr<Target> makeFormulaTarget();
std::unique_ptr<Target> makeAlignmentTarget();
std::unique_ptr<Target> makeHeadsetTarget();
std::unique_ptr<Target> makeExportTarget();

inline const std::map<std::string, Target::Factory>& Target::all()
{
    static const std::map<std::string, Factory> targets{
        {"ptx", makePtxTarget},         {"ply", makePlyTarget},         {"octree", makeOctreeTarget},
        {"obj", makeObjTarget},         {"model", makeModelTarget},     {"model_drawn", makeDrawnModelTarget},
        {"wrl", makeWrlTarget},         {"formula", makeFormulaTarget}, {"settings", makeAlignmentTarget},
        {"headset", makeHeadsetTarget}, {"export", makeExportTarget}};
    return targets;
}

inline constexpr std::string_view SoundPtx = "2\n2\n1 2 3\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n1 2 3 1\n"
                                             "2 0 1 0.5 9 99 255\n2 0 -1 0.5 0 0 0\n0 0 0 0.5 0 0 0\n0 2 -1 1 7 7 7\n";
/// A scan of `columns` × `rows` cells on a wall, every fifth cell empty.
inline std::string gridPtx(int columns, int rows)
{
    std::string ptx = std::to_string(columns) + "\n" + std::to_string(rows) +
                      "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            if ((column + row) % 5 == 0)
                ptx += "0 0 0 0.5\n";
            else
                ptx += std::to_string(column * 0.1) + " 2 " + std::to_string(row * 0.1) + " 0.5\n";
        }
    }
    return ptx;
}

inline constexpr std::string_view SoundPly =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
    "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n"
    "0 0 0 255 0 0\n1 0 0.5 0 255 0\n0 2 1 0 0 255\n";

} // namespace Fuzz
