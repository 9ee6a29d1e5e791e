// Times loading and saving again a model file that holds, beside its model, entries that nothing reads, each 255 MB of
// zeros deflated, six of them and twelve, and prints one JSON object. A save writes them again as they were packed, so
// twice the entries should cost about twice the time, and both should stay far below what unpacking them would take.
//
//     yx3d-bench-kept [FOLDER]

#include "base/Time.h"
#include "model/Models.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace Yx;
namespace fs = std::filesystem;

constexpr size_t EntrySize = 255'000'000;
constexpr int Rounds = 3;

/// A model file of an empty model and `count` entries of zeros that another program added.
fs::path modelWithEntries(const fs::path& folder, int count)
{
    const fs::path file = folder / ("kept-" + std::to_string(count) + ".Yxmod");
    StgFile container;
    container.setElement("Model", "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root { } } End");
    if (container.save(file) != Result::Ok)
        return {};
    const std::string zeros(EntrySize, '\0');
    zip_t* archive = zip_open(file.c_str(), 0, nullptr);
    for (int i = 0; archive && i < count; ++i) {
        zip_source_t* source = zip_source_buffer(archive, zeros.data(), zeros.size(), 0);
        const std::string name = "Zeros " + std::to_string(i);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    return archive && zip_close(archive) == 0 ? file : fs::path();
}

/// The fastest of a few loads of `file` into a new model, each with a save to another file.
double secondsToLoadAndSave(const fs::path& file)
{
    double fastest = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        const auto model = Models::the()->newContext();
        model->makeCurrent();
        ModelStorage storage;
        const double start = Kw_1_1::Time::now();
        const bool done = storage.load(file) == Result::Ok && storage.save(fs::path(file) += ".saved") == Result::Ok;
        fastest = std::min(fastest, Kw_1_1::Time::now() - start);
        Models::the()->rmContext(model->getId());
        if (!done) {
            std::fprintf(stderr, "%s\n", storage.getMessage().utf8().c_str());
            return -1;
        }
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path folder =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("yx3d-bench-kept-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path six = modelWithEntries(folder, 6), twelve = modelWithEntries(folder, 12);
    const double once = six.empty() ? -1 : secondsToLoadAndSave(six);
    const double twice = twelve.empty() ? -1 : secondsToLoadAndSave(twelve);
    std::printf("{\"kept entries\": 6, \"seconds\": %.4f, \"twice\": 12, \"seconds twice\": %.4f, \"ratio\": %.2f, "
                "\"file bytes\": %ju}\n",
                once, twice, once > 0 ? twice / once : 0.0,
                twelve.empty() ? uintmax_t(0) : uintmax_t(fs::file_size(twelve)));
    if (argc <= 1)
        fs::remove_all(folder);
    return once > 0 && twice > 0 ? 0 : 1;
}
