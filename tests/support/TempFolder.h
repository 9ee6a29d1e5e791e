#pragma once

#include "base/Uuid.h"

#include <filesystem>
#include <fstream>

namespace Yx {

/// An empty folder that goes, with all in it, when the test ends.
class TempFolder {
public:
    TempFolder() { std::filesystem::create_directory(m_path); }
    TempFolder(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }
    size_t numFiles() const { return size_t(std::ranges::distance(std::filesystem::directory_iterator(m_path))); }

    /// Returns the path of the new file.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view contents) const
    {
        std::ofstream(m_path / name, std::ios::binary) << contents;
        return m_path / name;
    }

private:
    std::filesystem::path m_path =
        std::filesystem::temp_directory_path() / ("yx3d-" + Uuid::generate().toString().utf8());
};

} // namespace Yx
