#pragma once

#include "base/String.h"
#include "ui/Post.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <filesystem>
#include <system_error>

namespace Host {

inline QString toQt(const Kw_1_1::String& text)
{
    // A name's bytes that are not UTF-8 are shown, not kept: what goes back to the file system keeps its String.
    const Kw_1_1::String shown = text.readable();
    return QString::fromWCharArray(shown.view().data(), qsizetype(shown.length()));
}

/// The entry of `folder` that Qt shows as `shown`, or the name as Qt gives it where there is none. Qt shows a name's
/// bytes that are not UTF-8 as U+FFFD and cannot give them back, so the folder is asked for its real names.
inline std::filesystem::path entryShownAs(const std::filesystem::path& folder, const std::filesystem::path& shown)
{
    const QString wanted = QFile::decodeName(shown.c_str());
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder.empty() ? "." : folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (const auto name = entry->path().filename(); QFile::decodeName(name.c_str()) == wanted)
            return name;
    }
    return shown;
}

/// A file's path as the user chose it in a dialog or dropped it, with the bytes that the file system holds.
inline std::filesystem::path toPath(const QString& text)
{
    std::filesystem::path path = text.toLocal8Bit().toStdString();
    if (!text.contains(QChar::ReplacementCharacter))
        return path;
    std::filesystem::path found = path.root_path();
    for (const auto& part : path.relative_path()) {
        std::error_code error;
        const bool exists = std::filesystem::exists(found / part, error);
        found /= exists ? part : entryShownAs(found, part);
    }
    return found;
}

/// Runs `function` from the event loop, unless `receiver` is gone by then. Any thread.
using Yx::post;

} // namespace Host
