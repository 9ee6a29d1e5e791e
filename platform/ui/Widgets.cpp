/*
 * Asks the user for a color or a file through a hook when one is set, and through Qt's own dialog
 * otherwise. The hooks and the main window share one function-local static, made on first use, and
 * nothing here locks it.
 */
#include "ui/Widgets.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>

namespace Yx {
namespace {

struct Hooks {
    // A QPointer turns null by itself when Qt destroys the window, so no dangling parent is handed
    // out.
    QPointer<QWidget> mainWindow;
    ColorChooser colorChooser;
    FileChooser fileChooser;
};

Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

} // namespace

QWidget* getSafeMainWnd()
{
    return hooks().mainWindow.data();
}

void setSafeMainWnd(QWidget* window)
{
    hooks().mainWindow = window;
}

void setColorChooser(ColorChooser chooser)
{
    hooks().colorChooser = std::move(chooser);
}

void setFileChooser(FileChooser chooser)
{
    hooks().fileChooser = std::move(chooser);
}

std::optional<QColor> chooseColor(const QColor& initial, QWidget* parent)
{
    if (hooks().colorChooser)
        return hooks().colorChooser(initial);
    QColorDialog::setCustomColor(0, initial);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // A cancelled color dialog returns an invalid color, which becomes no answer; an empty path
    // plays that part for files.
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

std::optional<QString> chooseFile(const FileRequest& request, QWidget* parent)
{
    if (hooks().fileChooser)
        return hooks().fileChooser(request);
    const QFileDialog::Options options =
        request.hidePatterns ? QFileDialog::HideNameFilterDetails : QFileDialog::Options();
    const QString path =
        request.open
            ? QFileDialog::getOpenFileName(parent, request.title, request.directory, request.filter, nullptr, options)
            : QFileDialog::getSaveFileName(parent, request.title, request.directory, request.filter, nullptr, options);
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

} // namespace Yx
