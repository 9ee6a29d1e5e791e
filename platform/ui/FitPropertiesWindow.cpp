/*
 * Shows a fit's statistics and the figures of the fitted object as one text, and keeps that text
 * current while the window is open. Binding a fit attaches the window's observer to the attributes
 * shown; a change to one of them posts a refresh to the window's event loop, and the refresh
 * rebuilds the whole text from the model. For a new fit the window can be armed so that cancelling
 * removes the fitted object and its marker from the model again. The text is built, and the fit
 * taken back, under an AllocMain lock.
 */
#include "ui/FitPropertiesWindow.h"

#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "ui/Controls.h"
#include "ui/Post.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace Yx {
namespace {

QString number(double value)
{
    return toQt(String::figure(value, 4));
}

QString numbers(const Vec3d<double>& v)
{
    return QString("%1, %2, %3").arg(number(v.x), number(v.y), number(v.z));
}

/// In the project's coordinates, as the log and the measurements give them: a fit below a scan is stored in the
/// scan's own frame.
QString figuresOf(const Object& object)
{
    const Object* parent = object.getParent();
    const Mat4d<double> toProject = parent ? parent->calcTrafoTo(nullptr) : Mat4d<double>();
    const auto position = [&] {
        return "Position: " + numbers(toProject.transformPoint(object.get(Object2d::Position)));
    };
    const auto direction = [&](const char* name, const Vec3d<double>& local) {
        // Normalized after the transform, so that a scale in it does not show in the printed
        // direction.
        return QString("\n%1: ").arg(name) + numbers(toProject.transformDirection(local).normalized());
    };
    if (const auto* sphere = dynamicCast<Sphere>(&object))
        return position() + "\nRadius: " + number(sphere->get(Sphere::Radius));
    if (const auto* pipe = dynamicCast<Pipe>(&object))
        return position() + direction("Axis", pipe->get(Pipe::Axis)) + "\nRadius: " + number(pipe->get(Pipe::Radius)) +
               "\nLength: " + number(pipe->get(Pipe::Length));
    if (const auto* slab = dynamicCast<Slab>(&object))
        return position() + direction("Normal", slab->get(Slab::Normal)) +
               "\nThickness: " + number(slab->get(Slab::Thickness));
    // Asked before Plane: a PlaneEx that also passes as a Plane would otherwise lose its outline
    // and hole counts.
    if (const auto* plane = dynamicCast<PlaneEx>(&object))
        return position() + direction("Normal", plane->get(PlaneEx::Normal)) +
               QString("\nOutline: %1 corners\nHoles: %2")
                   .arg(plane->get(PlaneEx::Outline).size())
                   .arg(plane->get(PlaneEx::Holes).size());
    if (const auto* plane = dynamicCast<Plane>(&object))
        return position() + direction("Normal", plane->get(Plane::Normal));
    // An object with a place but none of the shapes above shows its position alone; anything else
    // adds no figures.
    return dynamicCast<Object2d>(&object) ? position() : QString();
}

} // namespace

FitPropertiesWindow::FitPropertiesWindow(const QString& caption) : DlgWindow(caption) {}

FitPropertiesWindow::~FitPropertiesWindow() = default;

bool FitPropertiesWindow::onInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    m_text = addLabel(this, "IDC_FIT_FIGURES", {});
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addCommonButton(this, "IDOK", "OK"));
    buttons->addWidget(addCommonButton(this, "IDCANCEL", "Cancel"));
    layout->addLayout(buttons);
    // Comes after the label is made, because getValues returns at once while m_text is null. A fit
    // bound before the window was set up gets its first text here.
    getValues();
    return true;
}

void FitPropertiesWindow::setObject(SmartPtr<Object> object)
{
    DlgWindow::setObject(object);
    // Drops the attributes of the fit bound before, so that the window does not follow two fits.
    // It comes before the cast, so an object that is no ObjectFit ends the following as well.
    getObserver()->stopObserving();
    const AllocMain lock;
    auto* fit = dynamicCast<ObjectFit>(object.get());
    if (!fit)
        return;
    for (const Token token : {ObjectFit::UsedPoints.token, ObjectFit::MeanDistance.token, ObjectFit::RmsDistance.token})
        fit->getAttr(token)->addObserver(getObserver());
    // What places the object and shapes it, as its figures show them.
    if (Object* fitted = fit->getParent()) {
        for (const auto& attribute : fitted->getAttributeList()) {
            if (attribute->getRole() == AttrRole::State)
                attribute->addObserver(getObserver());
        }
    }
}

// Takes a notification with neither action nor message as a change of an observed attribute and
// leaves the others to the base class. It may run off the UI thread, so it touches no widget and
// only posts the refresh. Each write posts its own; the figures are read when the call runs, so
// the last refresh shows the final state.
ExecReturn FitPropertiesWindow::dialogChanged(const Notification& change)
{
    if (change.action != Message::None || change.message != Message::None)
        return DlgWindow::dialogChanged(change);
    // A measurement stores the figures one by one, on the UI thread or on that of a save.
    post(this, [this] { getValues(); });
    return ExecReturn::Done;
}

// Builds the text afresh each time. For a fitted sphere it has five lines: points used, mean
// distance, RMS distance, position and radius. A fit without a parent shows the first three only.
void FitPropertiesWindow::getValues()
{
    if (!m_text)
        return;
    const AllocMain lock;
    const auto* fit = dynamicCast<ObjectFit>(getObject().get());
    if (!fit) {
        // Clears the figures of an earlier fit instead of leaving them on show.
        m_text->setText({});
        return;
    }
    QString text = QString("Points used: %1\nMean distance: %2\nRMS distance: %3")
                       .arg(fit->get(ObjectFit::UsedPoints))
                       .arg(number(fit->get(ObjectFit::MeanDistance)), number(fit->get(ObjectFit::RmsDistance)));
    if (const Object* object = fit->getParent())
        text += "\n" + figuresOf(*object);
    m_text->setText(text);
}

QString FitPropertiesWindow::getText() const
{
    return m_text ? m_text->text() : QString();
}

void FitPropertiesWindow::enableCancelFit(SmartPtr<Object> marker)
{
    // Only arms the window; the model is not touched until onCancel. The marker may be null, which
    // onCancel skips.
    m_cancelFit = true;
    m_marker = std::move(marker);
}

void FitPropertiesWindow::enableCancelFit()
{
    enableCancelFit(nullptr);
}

void FitPropertiesWindow::setOption(std::string_view name, bool on)
{
    if (name != UnchangedBeforeFit)
        return DlgWindow::setOption(name, on);
    const AllocMain lock;
    // Ties the flag to the current root, which onCancel passes again to learn whether the fit made
    // the only changes.
    m_changesOfFit.remember(Models::theRoot().get(), on);
}

void FitPropertiesWindow::onCancel()
{
    if (m_cancelFit) {
        // The new fit is taken back: its object leaves the model, and the marker that led to it.
        const AllocMain lock;
        const auto root = Models::theRoot();
        // Asked before the removals below, which change the model themselves.
        const bool onlyTheFitChanged = m_changesOfFit.onlyItChanged(root.get());
        const auto fit = getObject();
        // The fitted object goes first and takes the fit, its child, with it; then the marker
        // goes. The list holds counted pointers, so both outlive their removal from the parent. A
        // null entry, or one that has already left its parent, is skipped.
        for (const SmartPtr<Object>& gone : {fit ? SmartPtr<Object>(fit->getParent()) : nullptr, m_marker})
            if (gone && gone->getParent())
                gone->getParent()->rmChild(gone.get());
        if (onlyTheFitChanged)
            root->setModified(false);
        // Disarmed, so that a second cancel removes nothing more.
        m_cancelFit = false;
    }
    DlgWindow::onCancel();
}

void FitPropertiesWindow::positionDialog()
{
    // Falls back from the parent to the active window, then to the primary screen, then to a fixed
    // area. A parent whose frame starts at (100, 50) puts this window at (140, 90).
    const QWidget* parent = parentWidget() ? parentWidget() : QApplication::activeWindow();
    const QRect area = parent ? parent->frameGeometry()
                              : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                               : QRect(0, 0, 800, 600));
    move(area.topLeft() + QPoint(40, 40));
}

std::optional<Rect> FitPropertiesWindow::getWindowRect() const
{
    if (!isVisible())
        return {};
    const QRect frame = frameGeometry();
    // Adds width and height because QRect::right() and bottom() lie one pixel short of the edge: a
    // frame at left 10 with width 200 gives 210 here, not 209.
    return Rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void FitPropertiesWindow::setWindowPosition(Vec2i topLeft)
{
    move(topLeft.x, topLeft.y);
}

void FitPropertiesWindow::destroyWindow()
{
    // Disarmed before closing, so that the fit stays in the model even if closing leads to
    // onCancel.
    m_cancelFit = false;
    closeWindow();
}

} // namespace Yx
