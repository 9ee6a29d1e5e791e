#pragma once

#include "Options.h"
#include "model/ModelContext.h"
#include "storage/Image.h"

namespace Host {

/// Sentences one after the other, on one line.
std::string inOneLine(const std::vector<std::string>& sentences);

/// One open model and the file that it belongs to. Failures are thrown as exceptions with a sentence for the user.
/// Loading and saving work on any thread that holds no lock.
class Document {
public:
    /// Hears the name of a task and how much of it is done, on any thread; answers false to cancel it.
    using Progress = std::function<bool(const String& task, double fraction)>;

    explicit Document(bool legacyOctree);
    Document(const Document&) = delete;
    /// Its views must be closed.
    ~Document();

    static bool isKnownKind(const Path& file);

    /// Fills a new document: from the files, or with the sample site when there are none.
    void open(const std::vector<Path>& files, const Progress& progress);
    /// Adds the files in order and gives back those added. A file that cannot be read is passed over and its refusal
    /// kept for `takeRefusals`; where none can be read, their refusals are thrown. A Cancel in one file's import
    /// settings passes that file over; only where it passed over every file is the whole cancelled
    /// (`Yx::PointWorkCancelled`).
    std::vector<Path> add(const std::vector<Path>& files, const Progress& progress);
    /// The refusals of the files that the latest open or add passed over while it read others, one sentence each.
    std::vector<std::string> takeRefusals() { return std::exchange(m_refusals, {}); }
    /// Writes the model into a model file. The document keeps its name. Refuses a file that the model reads, and a
    /// model that no load would take.
    void save(const Path& file) const;

    /// Why a writer of the program cannot write `file`, in a sentence for the user; empty where it can. None writes
    /// over a file that the model reads, by whatever name, nor makes one that it reads once it is there, such as the
    /// objects file beside a scan; nor does one write through a link to a file of another kind.
    std::string whyNotWritable(const Path& file) const;
    /// Throws the sentence of `whyNotWritable`.
    void checkWritable(const Path& file) const;

    Yx::ModelContext& model() const { return *m_model; }
    /// Empty until the model has a model file. Once it is shown, the name is read and changed on the main thread alone.
    const Path& file() const { return m_file; }
    const String& title() const { return m_title; }
    /// Names the document after the model file that it has been saved as.
    void setFile(const Path& file);

private:
    /// Whether the file was added: false where its import settings were cancelled.
    bool addOne(const Path& file, const Progress& progress);
    void addSampleSite(const Progress& progress);
    /// Throws where a save would write over a file that the model reads, by whatever name: a scan's points, a plan's
    /// picture, a file that the model was imported from and the materials and pictures that it named; and where it
    /// would write a model file that a load refuses.
    void checkSavable(const Path& file) const;
    /// Each file that the model reads, and what reads it, in words that follow "NAME cannot be written: ".
    std::vector<std::pair<Path, std::string>> filesRead() const;

    const SmartPtr<Yx::ModelContext> m_model;
    const bool m_legacyOctree;
    Path m_file;
    String m_title = "Untitled";
    std::vector<std::string> m_refusals;
    /// The files other than model files that were opened or added, and those that they led to, with what each is to
    /// the model. Changed by the jobs, one at a time.
    std::vector<std::pair<Path, std::string>> m_imported;
    /// The model files that were opened or added, which the model goes on reading its stored pictures from. Changed by
    /// the jobs, one at a time.
    std::vector<Path> m_loaded;
};

/// In the format that the extension names. Throws a sentence for the user.
void savePicture(const Yx::Image& picture, const Path& file);

} // namespace Host
