#pragma once

#include "model/Functors.h"
#include "storage/ModelStorage.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <map>
#include <string>

namespace Yx {

/// The entries of the current model saved to `file`, with their bytes: what two saves compare by, since the
/// container stamps each entry with the time of the save.
inline std::map<std::string, std::string> savedEntries(const std::filesystem::path& file)
{
    SyncAll();
    EXPECT_EQ(ModelStorage().save(file), Result::Ok);
    std::map<std::string, std::string> entries;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
    for (zip_int64_t index = 0; archive && index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t entry;
        zip_file_t* stream = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!stream || zip_stat_index(archive, zip_uint64_t(index), 0, &entry) != 0)
            continue;
        std::string& bytes = entries[entry.name];
        bytes.resize(entry.size);
        EXPECT_EQ(zip_fread(stream, bytes.data(), entry.size), zip_int64_t(entry.size)) << entry.name;
        zip_fclose(stream);
    }
    if (archive)
        zip_discard(archive);
    EXPECT_FALSE(entries.empty());
    return entries;
}

} // namespace Yx
