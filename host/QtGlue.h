#pragma once

#include "base/String.h"
#include "ui/Post.h"

#include <QObject>
#include <QString>

#include <filesystem>

namespace Host {

inline QString toQt(const Kw_1_1::String& text)
{
    return QString::fromWCharArray(text.view().data(), qsizetype(text.length()));
}

inline std::filesystem::path toPath(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

/// Runs `function` from the event loop, unless `receiver` is gone by then. Any thread.
using Yx::post;

} // namespace Host
