#pragma once

#include "base/String.h"
#include "ui/Post.h"

#include <QObject>
#include <QString>

#include <filesystem>

namespace Host {

inline QString toQt(const Kw_1_1::String& text)
{
    // A name's bytes that are not UTF-8 are shown, not kept: what goes back to the file system keeps its String.
    const Kw_1_1::String shown = text.readable();
    return QString::fromWCharArray(shown.view().data(), qsizetype(shown.length()));
}

inline std::filesystem::path toPath(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

/// Runs `function` from the event loop, unless `receiver` is gone by then. Any thread.
using Yx::post;

} // namespace Host
