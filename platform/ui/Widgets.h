#pragma once

#include "base/String.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace Yx {

inline QString toQt(const String& text)
{
    // A name's bytes that are not UTF-8 are shown, not kept: what goes back to the file system keeps its String.
    const Kw_1_1::String shown = text.readable();
    return QString::fromWCharArray(shown.view().data(), qsizetype(shown.length()));
}

inline String fromQt(const QString& text)
{
    return String(text.toStdWString());
}

/// The window that dialogs stand over: the one the host registered, else none. UI thread.
QWidget* getSafeMainWnd();
/// Null when the window goes.
void setSafeMainWnd(QWidget* window);

/// A choice of a file, as a file dialog asks for it.
struct FileRequest {
    QString title;
    /// Qt's form, such as "Image Files (*.bmp *.jpg *.png)".
    QString filter;
    QString directory;
    bool open = true; ///< False to choose where to save.
    /// Shows each filter's name without the patterns that end it, for names that list their files themselves.
    bool hidePatterns = false;
};

// The standard dialogs that dialogs open are behind hooks, which tests answer. No answer means the user cancelled.

using ColorChooser = std::function<std::optional<QColor>(const QColor& initial)>;
using FileChooser = std::function<std::optional<QString>(const FileRequest& request)>;

/// Null restores Qt's own dialog.
void setColorChooser(ColorChooser chooser);
void setFileChooser(FileChooser chooser);
std::optional<QColor> chooseColor(const QColor& initial, QWidget* parent);
std::optional<QString> chooseFile(const FileRequest& request, QWidget* parent);

} // namespace Yx
