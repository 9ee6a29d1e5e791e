/*
 * Converts the program's strings to Qt's, and Qt's to file paths through the local 8-bit encoding.
 */
#pragma once

#include "base/String.h"

#include <QString>

namespace Host {

inline QString toQt(const Kw_1_1::String& text)
{
    return QString::fromWCharArray(text.view().data(), qsizetype(text.length()));
}

inline std::filesystem::path toPath(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace Host
