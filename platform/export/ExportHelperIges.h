#pragma once

#include "export/ExportHelper.h"

#include <cstdio>
#include <memory>

namespace Yx {

struct FacetedShape;

/// An IGES 5.3 file in metres. A planar face is a trimmed surface (144) on a plane (108), bounded by a curve on the
/// surface (142) over a composite curve (102) of lines (110); round shapes and boxes are such faces, and text is a
/// general note (212). The directory must come before the parameters and name their line numbers, so both are
/// gathered in temporary files and copied into the stream at the end.
class ExportHelperIges : public ExportHelper {
public:
    /// Throws ExportError when there is no room for the temporary files.
    ExportHelperIges(std::ostream& stream, ExportObjectsSettings settings);
    ~ExportHelperIges() override;

    void exportText(const Vec3d<double>& position, String text) override;
    void exportSphere(const Vec3d<double>& centre, double radius, String name) override;
    /// A face without area is left out.
    void exportPlanarFace(const Vec3d<double>& point, const Vec3d<double>& normal,
                          const std::vector<Vec3d<double>>& outline, const String& name) override;
    void exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation, const Vec3d<double>& size,
                   String name) override;

    /// All of them: the directory and the parameters go into the stream at the end.
    size_t heldEntities() const override { return size_t(m_directoryLines) / 2; }
    void finish() override;

    /// The height of labels, in metres.
    static constexpr double TextHeight = 0.1;

    /// As IGES writes a real: always with a point or an exponent, and a float in the fewest digits that read back as
    /// it.
    static std::string real(double value);
    /// A string as a Hollerith constant.
    static std::string hollerith(const std::string& text);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using TempFile = std::unique_ptr<std::FILE, Closer>;

    enum class Role { Independent, Dependent, Annotation };

    /// Adds one entity, whose parameters start with its type. Returns the sequence number of its directory entry.
    int addEntity(int type, const std::vector<std::string>& parameters, Role role, int form = 0);
    void writeFaces(const FacetedShape& shape);
    /// Copies a temporary file into the stream.
    void append(std::FILE* file);
    /// Keeps the reason of the first failure of the temporary files.
    void noteFailure(bool failed);
    /// The refusal of the file asked for, for a reason that lies with the temporary files.
    std::string cannotBeWritten(const std::string& reason) const;

    TempFile m_directory, m_parameters;
    int m_directoryLines = 0, m_parameterLines = 0;
    int m_failure = 0; ///< An errno value; 0 while all went well.
};

} // namespace Yx
