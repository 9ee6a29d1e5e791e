#pragma once

#include "mesh/Trigon.h"
#include "storage/Image.h"

#include <map>
#include <optional>

namespace Trigon {

/// The materials of an OBJ file, and their pictures.
///
/// The paths to them come from the file, and may lead anywhere, as `../textures/wall.png` often does. So only regular
/// files are opened, never a device or a pipe, and nothing of them is kept but material values and decoded pixels.
class ObjMaterials {
public:
    struct Look {
        Material material{};
        SmartPtr<Yx::Image> texture{};
        TexCoord scale{1, 1}, offset{};
    };

    /// `libraries` are the arguments of the `mtllib` statements of a file in `folder`.
    ObjMaterials(std::filesystem::path folder, const std::vector<std::string>& libraries);

    /// Loads its picture on first use. An unknown name gives the default material.
    Look lookOf(const std::string& name);
    /// Of the libraries, and of the pictures that were asked for.
    ImportStatus status() const;
    /// The libraries and the pictures asked for that could not be used, each once.
    const std::vector<Shortfall>& shortfalls() const { return m_shortfalls; }
    /// The libraries and the pictures asked for that were found, each once, whether they could be used or not.
    const std::vector<Source>& sources() const { return m_sources; }

private:
    struct Definition {
        Look look;
        std::string textureName;
        std::filesystem::path folder;
    };

    /// Why the library cannot be read; nothing once it is.
    std::optional<std::string> readLibrary(std::string_view name);
    SmartPtr<Yx::Image> loadTexture(const Definition& definition, const std::string& material);
    void noteSource(Shortfall::Kind kind, const std::filesystem::path& file);

    const std::filesystem::path m_folder;
    std::map<std::string, Definition> m_definitions;
    std::map<std::filesystem::path, SmartPtr<Yx::Image>> m_textures;
    std::vector<Shortfall> m_shortfalls;
    std::map<std::filesystem::path, size_t> m_shortfallOfTexture; ///< Where the picture that failed is told.
    std::vector<Source> m_sources;
    bool m_libraryMissing = false, m_textureMissing = false;
};

} // namespace Trigon
