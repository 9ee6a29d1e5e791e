#pragma once

#include "base/Result.h"
#include "model/RootObject.h"

#include <vector>

namespace Yx {

/// A file that an import read, and what it was to the import.
struct SourceFile {
    enum class Role { Imported, Materials, Texture };
    std::filesystem::path file;
    Role role;
};

/// Imports the files of one format into the current model. An instance serves one import, on one thread that holds no
/// lock; the operations are called in the order in which they stand here.
class DataHandler : public BaseNode {
    KW_CLASS(DataHandler, BaseNode)
public:
    /// `extensions` are in lower case, and without the first dot, in the order in which they are named to the user.
    DataHandler(String name, std::vector<String> extensions);

    const String& getName() const { return m_name; }
    const std::vector<String>& getExtensions() const { return m_extensions; }
    bool isSupported(const String& file) const;
    /// A new handler of the same class, which has loaded nothing.
    virtual SmartPtr<DataHandler> duplicate() const = 0;

    /// The chance to ask the user. Anything but Ok ends the import.
    virtual Result preLoad(const String& /*file*/) const { return Result::Ok; }
    /// Builds the objects, outside the tree. A severe result ends the import.
    virtual Result load(const String& file) = 0;
    virtual Result addToTree(RootObject& root, SmartPtr<Object>& added) = 0;
    virtual void postAddToTree() {}

    /// Why `load` failed, in words for the user.
    const String& getFailure() const { return m_failure; }
    /// What `load` read besides the file that it was given, each once.
    const std::vector<SourceFile>& getFilesRead() const { return m_filesRead; }

    /// Tells the import that runs on this thread, if there is one, that it read `file`. A reader that the handler
    /// calls, such as that of a texture that a node names, calls it too.
    static void noteRead(const std::filesystem::path& file, SourceFile::Role role);

protected:
    static bool hasExtension(const String& file, const String& extension);
    /// Keeps the reason, and returns `code`.
    Result fail(Result code, String reason);
    /// The object's transformation leads to global coordinates; in the folder it gets one that leaves it there. An
    /// object without a transformation is added as it is.
    static bool addObjectToFolder(Transform& folder, Object& object, const String& file);

private:
    const String m_name;
    const std::vector<String> m_extensions;
    String m_failure;
    std::vector<SourceFile> m_filesRead;

    friend class DataManager;
};

/// Knows the data handlers, and runs imports with them. Any thread.
class DataManager {
public:
    struct Import {
        Result result = Result::Ok; ///< A warning has been shown by the handler.
        SmartPtr<Object> object{};  ///< Null when the import failed or was cancelled; the tree is unchanged then.
        String failure{};           ///< A sentence for the user, if the result is severe.
        /// The file first, then the others that it led to, such as its materials and pictures.
        std::vector<SourceFile> filesRead{};
    };

    static DataManager& the();

    void registerHandler(SmartPtr<DataHandler> handler);
    void unregisterHandler(const DataHandler* handler);

    /// The extensions of every handler, in the order of their registration and of each handler's own, as the handlers
    /// give them.
    std::vector<String> extensions() const;

    /// Into the current model, with the first handler that supports the file. Call it without any lock.
    Import importFile(const std::filesystem::path& file) const;

private:
    SmartPtr<DataHandler> newHandlerFor(const String& file) const;

    mutable std::mutex m_mutex;
    std::vector<SmartPtr<DataHandler>> m_handlers;
};

} // namespace Yx
