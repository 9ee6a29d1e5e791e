/*
 * Keeps one text entry of a zip container between a header, a version and start and end marks,
 * which the reader expects in the order they are written. Written text goes to this thread's
 * pending save for the same path and reaches the disk on commit; without one, the container is
 * rebuilt and saved at once. Reading goes to the file on disk, so it does not see what is still
 * pending.
 */
#include "storage/ZipExtStream.h"

#include "model/AppInterface.h"
#include "model/Exception.h"

namespace fs = std::filesystem;

namespace Yx {
namespace {

constexpr int FormatVersion = 1;
constexpr std::string_view HeaderKey = "Yxmod", VersionKey = "Version", StartKey = "Start", EndKey = "End";

thread_local PendingSave* t_innermostSave = nullptr;

} // namespace

PendingSave::PendingSave(const fs::path& file) : m_file(file), m_outer(std::exchange(t_innermostSave, this)) {}

PendingSave::~PendingSave()
{
    // Saves must end in the reverse of the order they began, on the same thread, or the chain
    // would lead to a destroyed one. Entries not committed by then are dropped.
    t_innermostSave = m_outer;
}

StgFile* PendingSave::containerFor(const fs::path& file)
{
    // The innermost save for the path wins. Paths are compared as spelled, so "a/m" and "a/./m"
    // count as two files.
    for (PendingSave* save = t_innermostSave; save; save = save->m_outer)
        if (save->m_file == file)
            return &save->m_container;
    return nullptr;
}

Result ZipExtIStream::readHeader(ModelInFormat& in, const String& header) const
{
    if (!in.accept(HeaderKey) || in.get<String>() != header)
        return Result::WrongFormat;
    const int format = in.get<int>();
    VersionNum version;
    if (!in.accept(VersionKey) || in.read(version.major, version.minor, version.patch) != Result::Ok)
        return Result::WrongFormat;
    // A higher format is refused whatever the application accepts, a newer release only if it does
    // not accept such files. Against 1.0.0, release 1.0.7 passes and 1.1.0 is newer.
    if (format > FormatVersion || (version.isNewerThan(VersionNum::Current) && !theApp()->acceptsNewerFiles())) {
        const String release = String::printf("%d.%d", version.major, version.minor);
        if (!m_quiet)
            ExceptionManager::addException(FileReadException(Result::NewerFile, String::fromPath(m_file), release));
        return Result::NewerFile;
    }
    return in.accept(StartKey) ? Result::Ok : Result::WrongFormat;
}

Result ZipExtIStream::read(const String& header, ReadContextBase& context,
                           const std::function<Result(ModelInFormat&)>& readContents) const
{
    std::string text;
    if (const Result result = StgFile::loadElement(m_file, m_entry, text); result != Result::Ok)
        return result;
    ModelInFormat in(text, context);
    if (const Result result = readHeader(in, header); result != Result::Ok)
        return result;

    const Result result = in.readBlock([&] { return readContents(in); });
    if (!in.accept(EndKey))
        return mergeResults(result, Result::StreamError);
    return result == Result::Ok && !in.atEnd() ? Result::TrailingData : result;
}

bool ZipExtOStream::exists() const
{
    // The pending container replaces the whole file, so an entry found only on disk does not count
    // here.
    if (const StgFile* pending = PendingSave::containerFor(m_file))
        return pending->findElement(m_entry);
    std::string contents;
    return StgFile::loadElement(m_file, m_entry, contents) == Result::Ok;
}

Result ZipExtOStream::write(const String& header, WriteContextBase& context,
                            const std::function<Result(ModelOutFormat&)>& writeContents) const
{
    ModelOutFormat out(context);
    const auto& [major, minor, patch] = VersionNum::Current;
    out.writeValue(HeaderKey, header, FormatVersion).writeValue(VersionKey, major, minor, patch);
    const Result result = out.writeBlock(StartKey, [&] { return writeContents(out); });
    out.writeValue(EndKey);
    return isSevere(result) ? result : mergeResults(result, store(out.text()));
}

Result ZipExtOStream::store(const std::string& text) const
{
    if (m_entry.isEmpty())
        return Result::CannotWrite;
    if (StgFile* pending = PendingSave::containerFor(m_file)) {
        pending->setElement(m_entry, text);
        return Result::Ok;
    }

    // The file's other entries stay as they are packed there, read or not.
    StgFile container;
    if (std::error_code error; fs::exists(m_file, error)) {
        if (StgFile::check(m_file, {}) != Result::Ok)
            return Result::CannotWrite;
        std::vector<StgKept> kept;
        // The entry being written is excepted, so its old bytes are not kept beside the new.
        // Another that cannot be taken aside stops the write, since the save would drop it from
        // the file.
        if (StgFile::takeAside(m_file, {m_entry}, kept) != Result::Ok)
            return Result::CannotWrite;
        for (auto& entry : kept)
            container.keepElement(std::move(entry));
    }
    container.setElement(m_entry, text);
    return container.save(m_file);
}

} // namespace Yx
