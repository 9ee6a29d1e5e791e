/*
 * Builds a mesh and simple shapes from lines of text, exports them in each format for objects and
 * checks the files. `run` has `objectsOf` parse the input and place the model's root, writes all
 * files, and only then checks them, as reading VRML back imports into the same model. DXF and IGES
 * files are checked as plain text by the free functions, which throw `std::logic_error` at the
 * first broken rule. The files keep their names from run to run, so what an earlier run left must
 * be removed before each export.
 */
#include "fuzz/targets/Target.h"

#include "export/ExportFormats.h"
#include "export/ExportObjects.h"
#include "geometry/Tessellation.h"
#include "model/AppInterface.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "storage/Files.h"
#include "view3d/Library.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace Fuzz {
namespace {

using namespace Yx;
using namespace Yx3d;
using Point = Vec3d<double>;

/// The numbers of a line after its first word; only finite ones, as the readers of meshes give.
std::vector<double> numbersOf(std::string_view line)
{
    // Reading stops at the first word that is not wholly a finite number: "v 1 2 x 3" gives 1 and
    // 2. A line of one word gives an empty list, since the minimum turns a blank that was not
    // found into the line's end.
    std::vector<double> numbers;
    std::istringstream in{std::string(line.substr(std::min(line.size(), line.find(' '))))};
    for (std::string word; in >> word;) {
        double number = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(number))
            break;
        numbers.push_back(number);
    }
    return numbers;
}

/// Numbers that a float does not hold give none.
Vec3f vectorOf(const std::vector<double>& numbers, size_t first)
{
    // A missing number passes here because `at` makes it 0, so "v 1 2" gives (1, 2, 0). One number
    // that is too large discards all three. The test must come before the conversion, as
    // converting a double beyond the range of float is undefined.
    const auto holds = [&](size_t i) {
        return i >= numbers.size() || std::abs(numbers[i]) <= std::numeric_limits<float>::max();
    };
    if (!holds(first) || !holds(first + 1) || !holds(first + 2))
        return {};
    const auto at = [&](size_t i) { return i < numbers.size() ? float(numbers[i]) : 0.f; };
    return {at(first), at(first + 1), at(first + 2)};
}

/// A line of DXF's pairs of a group code and a value.
struct DxfPair {
    int code;
    std::string value;
};

std::vector<DxfPair> dxfPairsOf(const std::string& text)
{
    std::vector<DxfPair> pairs;
    std::istringstream in(text);
    // Codes and values alternate line by line, so one line too many or too few shifts all that
    // follow, which then mostly shows as a code that is no number.
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        int number = 0;
        // `from_chars` skips no blanks, so the padding before a code such as "  0" is passed over
        // here. The minimum keeps the pointer inside the string when the line holds nothing but
        // blanks; that line is then refused below.
        const size_t start = code.find_first_not_of(' ');
        const auto [end, error] =
            std::from_chars(code.data() + std::min(start, code.size()), code.data() + code.size(), number);
        if (start == code.npos || error != std::errc() || end != code.data() + code.size())
            throw std::logic_error("A DXF group code is no number: " + code);
        pairs.push_back({number, value});
    }
    return pairs;
}

// Unlike a group code, a value may have no blanks before it; the whole text must be the number.
double dxfNumber(const std::string& value)
{
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number))
        throw std::logic_error("A DXF value is no finite number: " + value);
    return number;
}

/// A polyface mesh as it follows its POLYLINE: vertices of flag 192, then faces of flag 128, then SEQEND.
void checkPolyface(const std::vector<DxfPair>& pairs, size_t& at)
{
    // Looks only as far as the next group 0, where another entity starts, so that a group missing
    // here is not taken from the entity after it. The reference returned points into `pairs`,
    // which must stay unchanged while it is used.
    const auto valueAfter = [&](size_t from, int code) -> const std::string& {
        for (size_t i = from; i < pairs.size() && pairs[i].code != 0; ++i) {
            if (pairs[i].code == code)
                return pairs[i].value;
        }
        throw std::logic_error("A DXF entity lacks group " + std::to_string(code));
    };
    // For the POLYLINE, groups 71 and 72 are the promised numbers of vertices and faces; in a face
    // below, the same codes name corners.
    const auto vertexCount = size_t(dxfNumber(valueAfter(at + 1, 71)));
    const auto faceCount = size_t(dxfNumber(valueAfter(at + 1, 72)));
    std::vector<Point> vertices;
    size_t faces = 0;
    // `at` belongs to the caller: it enters on the POLYLINE and leaves on the SEQEND, from where
    // `checkDxf` goes on.
    for (++at; at < pairs.size() && !(pairs[at].code == 0 && pairs[at].value == "SEQEND"); ++at) {
        // The other groups of an entity were already looked up from its group 0.
        if (pairs[at].code != 0)
            continue;
        if (pairs[at].value != "VERTEX")
            throw std::logic_error("A polyface holds a " + pairs[at].value);
        const int flags = int(dxfNumber(valueAfter(at + 1, 70)));
        if (flags == 192) {
            vertices.emplace_back(dxfNumber(valueAfter(at + 1, 10)), dxfNumber(valueAfter(at + 1, 20)),
                                  dxfNumber(valueAfter(at + 1, 30)));
            continue;
        }
        std::vector<Point> corners;
        // A face ends at its first missing corner group. The search for a code runs on into later
        // entities, so a hit counts only if no group 0 lies before it: for a triangle without
        // group 74, the 74 of a following face is found but rejected, which leaves three corners.
        for (const int code : {71, 72, 73, 74}) {
            const auto corner = std::ranges::find(pairs.begin() + long(at) + 1, pairs.end(), code, &DxfPair::code);
            if (corner == pairs.end() || std::find_if(pairs.begin() + long(at) + 1, corner,
                                                      [](const DxfPair& pair) { return pair.code == 0; }) != corner)
                break;
            // Corners count from 1, so 1 names `vertices[0]` and 0 is refused. Only vertices
            // already read count, hence a face must follow those it uses.
            const auto number = size_t(dxfNumber(corner->value));
            if (number < 1 || number > vertices.size())
                throw std::logic_error("A polyface face names no vertex.");
            corners.push_back(vertices[number - 1]);
        }
        if (!isSoundFace(corners))
            throw std::logic_error("A polyface has a face that readers refuse.");
        ++faces;
    }
    // Reaching the end of the pairs means that no SEQEND came.
    if (at == pairs.size() || vertices.size() != vertexCount || faces != faceCount)
        throw std::logic_error("A polyface does not hold what its header says.");
}

void checkDxf(const std::string& text)
{
    const auto pairs = dxfPairsOf(text);
    if (pairs.empty() || pairs.back().code != 0 || pairs.back().value != "EOF")
        throw std::logic_error("The DXF file does not end with EOF.");
    for (size_t at = 0; at < pairs.size(); ++at) {
        if (pairs[at].code == 0 && pairs[at].value == "POLYLINE")
            checkPolyface(pairs, at);
    }
}

/// What the last line of an IGES file says of the lines of its sections.
std::string sectionCounts(std::map<char, int>& lines)
{
    // A width holds for one output only, so it is set again for each number. Counts of 1, 3, 12
    // and 7 give "S      1G      3D     12P      7", eight columns for each section. Looking up a
    // section without lines adds it with a count of 0, which is why the map is not const.
    std::ostringstream counts;
    for (const char kind : std::string("SGDP")) {
        counts << kind;
        counts.width(7);
        counts << lines[kind];
    }
    return counts.str();
}

/// Lines of eighty columns, whose sections follow each other in their order and are counted at the end.
void checkIges(const std::string& text)
{
    // `last` is assigned after the loop's body, so it ends as the final line that was read.
    std::istringstream in(text);
    std::map<char, int> lines;
    const std::string order = "SGDPT";
    size_t section = 0;
    std::string last;
    for (std::string line; std::getline(in, line); last = line) {
        if (line.size() != 80)
            throw std::logic_error("An IGES line is not 80 columns wide.");
        // The section's letter stands in column 73, which is index 72. Its place in `order` may
        // stay or grow from line to line but not fall: a G after a D is refused.
        const size_t kind = order.find(line[72]);
        if (kind == order.npos || kind < section)
            throw std::logic_error("An IGES line is out of its section.");
        section = kind;
        ++lines[line[72]];
    }
    // Since T comes last in the order, a single T line must also be the file's last line. A
    // directory entry takes two lines, so their number is even. An empty text fails here too,
    // having no T.
    if (lines['T'] != 1 || lines['D'] % 2 != 0)
        throw std::logic_error("The IGES file has no end or a broken directory.");
    const std::string counts = sectionCounts(lines);
    // Only the first 32 columns are compared; the rest of the line is left open.
    if (last.substr(0, counts.size()) != counts)
        throw std::logic_error("The IGES file's end does not count its lines.");
}

/// A mesh and shapes as text, exported in each format; what is written is read back by the project's own VRML reader
/// or checked for being well-formed. Lines: "v x y z", "i index...", "t kind", "sphere x y z r",
/// "pipe x y z ax ay az r length", "cone" as a pipe, "box x y z", "root x y z" for the model's placement.
/// Keeps what the user was last told.
struct TellingApp : AppInterface {
    void informUser(const String& text) override { told = text.utf8(); }
    std::string told;
};

class ExportTarget : public Target {
public:
    ExportTarget()
    {
        // Members are initialised before this body, so the model context already exists when the
        // interface is set.
        Models::the()->setAppInterface(m_app);
        Yx3d::attach();
        m_model->makeCurrent();
    }

    ~ExportTarget() override
    {
        SyncAll();
        Models::the()->rmContext(m_model->getId());
        SyncAll();
        Yx3d::detach();
    }

    // Read in threes, the indices of the second seed give a triangle on one line, one whose
    // corners 0 and 3 share a place, one of a single vertex, one reaching out to 1e30, and finally
    // an ordinary one.
    std::vector<std::string> seeds() override
    {
        return {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ni 0 1 2 2 3 0\nt 0\n",
                "root 500000 5400000 300\nv 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 0 0\nv 1e30 1e30 1e30\nv 0 1 0\n"
                "i 0 1 2 0 3 1 0 0 0 4 0 1 0 1 5\nsphere 3 0 0 0.5\nbox 0 1 1\n",
                "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\ni 0 1 2 3 4\nt 2\npipe 0 3 0 0 0 1 0.2 2\n"
                "cone 3 3 0 0 1 0 0.4 1\n"};
    }

    bool run(std::string_view input) override
    {
        const SelectionList objects = objectsOf(input);
        if (objects.empty())
            return false;
        // Both loops below must name a file alike, or the check would look for one that was never
        // written.
        const auto fileOf = [&](const ExportFormat& format) {
            return m_folder / ("objects" + format.extensions.front());
        };
        for (const ExportFormat* format : exportFormats(ExportKind::Objects)) {
            const std::filesystem::path file = fileOf(*format);
            // A file left by an earlier run would be checked as if it were new, and would
            // contradict a report that nothing was exported.
            std::filesystem::remove(file);
            // Otherwise the message about one format could excuse the failure of the next.
            m_app->told.clear();
            if (ExportObjects({.names = true, .targetPath = {}})
                    .exportData(objects, String::fromPath(file), format->id))
                continue;
            // Where the objects hold nothing that a format can write, the export says so and writes no file.
            if (!m_app->told.starts_with("Nothing was exported") || std::filesystem::exists(file))
                throw std::logic_error(std::string("Objects are not exported as ") + format->id + ": " + m_app->told);
        }
        // Once all are written, since reading a file back changes the model.
        for (const ExportFormat* format : exportFormats(ExportKind::Objects))
            checkWritten(*format, fileOf(*format));
        return true;
    }

private:
    /// What is known of a format's files, checked by the format's id where the export wrote one. A format without a
    /// check here is only exported: it must succeed, or say that it wrote nothing.
    void checkWritten(const ExportFormat& format, const std::filesystem::path& file) const
    {
        // A missing file is no failure here, because `run` has already made sure that the export
        // reported it.
        const std::string_view id = format.id;
        if (id == "vrml") {
            if (std::filesystem::exists(file))
                readVrmlBack(file);
        } else if (const auto text = readFile(file)) {
            if (id == "dxf")
                checkDxf(*text);
            else if (id == "iges")
                checkIges(*text);
        }
    }

    SelectionList objectsOf(std::string_view input)
    {
        // All "v" and "i" lines feed one mesh, wherever they stand, and it is added after the
        // shapes.
        MeshArrays arrays;
        SelectionList objects;
        Mat4d<double> placement;
        while (!input.empty()) {
            const std::string_view line = input.substr(0, input.find('\n'));
            input.remove_prefix(std::min(input.size(), line.size() + 1));
            const std::string_view word = line.substr(0, line.find(' '));
            const std::vector<double> numbers = numbersOf(line);
            const auto number = [&](size_t i) { return i < numbers.size() ? numbers[i] : 0.0; };
            if (word == "v") {
                arrays.vertices.push_back(vectorOf(numbers, 0));
            } else if (word == "i") {
                // A negative or huge index becomes 0 and a fraction is cut off, which keeps the
                // conversion defined. An index beyond the vertices, such as 9 with four of them,
                // is kept and goes into the geometry.
                for (const double index : numbers)
                    arrays.indices.push_back(index >= 0 && index < 1e9 ? uint32_t(index) : 0);
            } else if (word == "t") {
                // Clamped before the conversion to an enumerator: "t -5" gives type 0 and "t 99"
                // gives `LineStrip`.
                arrays.type = MeshType(int(std::clamp(number(0), 0.0, double(MeshType::LineStrip))));
            } else if (word == "sphere") {
                objects.push_back(sphereAt(vectorOf(numbers, 0), number(3)));
            } else if (word == "pipe") {
                objects.push_back(roundShape<_3Pipe, _3PipeAttrContainer>(numbers));
            } else if (word == "cone") {
                objects.push_back(roundShape<_3Cone, _3ConeAttrContainer>(numbers));
            } else if (word == "box") {
                auto box = make<_3Box2>();
                box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, vectorOf(numbers, 0));
                objects.push_back(box);
            } else if (word == "root") {
                // The numbers pass through float, which holds whole numbers exactly up to
                // 16777216, so 5400000 arrives unchanged. The last "root" line wins.
                placement = Mat4d<double>::translation(Point(vectorOf(numbers, 0)));
            }
        }
        // Set even without a "root" line, so that the placement of the previous input does not
        // carry over.
        m_model->root()->setDTrafoOut(placement);
        if (!arrays.vertices.empty() || !arrays.indices.empty()) {
            const MeshType type = arrays.type;
            auto mesh = makeShape<_3Mesh>(nullptr, arrays.toGeometry(), _3Appearance::withColor({1, 0, 0}));
            mesh->getGeometry()->setMeshType(type);
            mesh->setName("mesh");
            objects.push_back(mesh);
        }
        return objects;
    }

    static SmartPtr<_3Sphere> sphereAt(const Vec3f& centre, double radius)
    {
        const auto attributes = make<_3SphereAttrContainer>();
        attributes->set(_3SphereAttrContainer::Position, centre);
        attributes->set(_3SphereAttrContainer::Radius, radius);
        return makeShape<_3Sphere>(attributes);
    }

    template <class Shape, class Attributes>
    static SmartPtr<Shape> roundShape(const std::vector<double>& numbers)
    {
        // Position takes numbers 0 to 2, the axis 3 to 5, then come radius and length. The last
        // two default to 1 when missing, unlike a sphere's radius, which becomes 0.
        const auto attributes = make<Attributes>();
        attributes->set(Attributes::Position, vectorOf(numbers, 0));
        attributes->set(Attributes::Axis, vectorOf(numbers, 3));
        attributes->set(Attributes::Radius, numbers.size() > 6 ? numbers[6] : 1.0);
        attributes->set(Attributes::Length, numbers.size() > 7 ? numbers[7] : 1.0);
        return makeShape<Shape>(attributes);
    }

    /// Every index of a mesh that is read names a vertex.
    void readVrmlBack(const std::filesystem::path& file) const
    {
        const auto imported = DataManager::the().importFile(file);
        if (!imported.object)
            throw std::logic_error("The VRML file that was written is not read back.");
        for (const auto& mesh : imported.object->collect<_3Mesh>()) {
            const _3Geometry* geometry = mesh->getGeometry();
            if (!geometry || !geometry->getIndexBuffer())
                continue;
            // Without a vertex buffer the count is 0, so that any index at all is an error.
            const size_t vertices = geometry->getVertexBuffer() ? geometry->getVertexBuffer()->getCount() : 0;
            for (const uint32_t index : geometry->getIndexBuffer()->getElements<uint32_t>()) {
                if (index >= vertices)
                    throw std::logic_error("An index of a mesh read back names no vertex.");
            }
        }
        // The import went into the model that all runs share, and would otherwise pile up there.
        imported.object->remove();
    }

    const SmartPtr<TellingApp> m_app = make<TellingApp>();
    const SmartPtr<ModelContext> m_model = Models::the()->newContext();
};

} // namespace

std::unique_ptr<Target> makeExportTarget()
{
    return std::make_unique<ExportTarget>();
}

} // namespace Fuzz
