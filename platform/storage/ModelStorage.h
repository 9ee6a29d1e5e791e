#pragma once

#include "base/Result.h"
#include "base/String.h"

#include <string>
#include <vector>

namespace Yx {

/// The model file that is being saved or loaded, as the extensions' hooks get to know it.
struct ModelFileInfo {
    std::filesystem::path path;
    /// False leaves each texture in the file until somebody asks for it.
    bool loadTexturesAtOnce = true;
    /// What the readers of a load could not read although the load goes on, each a sentence for the user.
    mutable std::vector<std::string> shortfalls{};
};

/// Saves the calling thread's current model to a model file (docs/model-file.md), and loads such a file into it.
/// Any thread that holds neither the model lock nor a scene lock. Nothing is thrown and nothing shown to the user.
class ModelStorage {
public:
    explicit ModelStorage(bool loadTexturesAtOnce = true) : m_loadTexturesAtOnce(loadTexturesAtOnce) {}

    /// After a severe result the old file is as it was. A link is written through, so only where it leads to a model
    /// file or to none yet: CannotWrite for one that leads to any other file.
    Result save(const std::filesystem::path& file);
    /// The sentence with which `save` refuses the file before it writes anything, such as a link to another kind of
    /// file; empty where it would write it. For a dialog that asks before it replaces a file.
    static String whyNotSavable(const std::filesystem::path& file);

    /// An empty model becomes the stored one. Any other keeps its own root settings and gains the stored objects, at
    /// their global places. After a severe result the tree is as it was; a warning means that something was skipped.
    Result load(const std::filesystem::path& file);

    /// A sentence for the user about the last result; empty after Ok.
    const String& getMessage() const { return m_message; }

private:
    Result run(Result (*operation)(const ModelFileInfo&), const std::filesystem::path& file);

    bool m_loadTexturesAtOnce;
    String m_message;
};

} // namespace Yx
