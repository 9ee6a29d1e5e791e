/*
 * Builds a modal form from an alignment request and writes the answers back into that request only
 * once the user accepts. The two helpers make the input widgets, preset from the request, and the
 * dialog owns them. The axis codes travel as item data behind the visible labels, so reading a box
 * gives back the same codes the request uses.
 */
#include "AlignmentDialog.h"

#include "QtGlue.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

namespace Host {

namespace {

struct AxisChoice {
    const char* text;
    const char* value;
};
// The second character of a value is the axis letter, which the Z filter in axisBox tests.
constexpr AxisChoice Axes[] = {{"+X", "px"}, {"-X", "nx"}, {"+Y", "py"}, {"-Y", "ny"}, {"+Z", "pz"}, {"-Z", "nz"}};

// If `chosen` is not among the items offered, the box stays on its first one: "pz" without Z shows
// +X.
QComboBox* axisBox(QWidget* parent, const String& chosen, bool withZ)
{
    auto* box = new QComboBox(parent);
    for (const AxisChoice& axis : Axes) {
        if (!withZ && axis.value[1] == 'z')
            continue;
        box->addItem(axis.text, QString(axis.value));
        if (chosen == axis.value)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// Range and decimals must be set before the value, because setValue clamps and rounds to those in
// force: under Qt's defaults 1234.5678 would become 99.99. Even an untouched value comes back
// rounded to four decimals, so 0.123456 returns as 0.1235.
QDoubleSpinBox* coordinateBox(QWidget* parent, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-1e9, 1e9);
    box->setDecimals(4);
    box->setValue(value);
    return box;
}

} // namespace

bool askAlignmentSettings(AlignmentRequest& request, const String& objectName)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.withPlane ? "Align by Three Points" : "Align by Two Points");
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(toQt("Moves " + objectName +
                                 (request.withPlane ? String(" by the origin, a point on the first axis and a point "
                                                             "in the plane of both axes.")
                                                    : String(" by the origin and a point in the direction of the axis; "
                                                             "up stays up."))),
                            &dialog));
    QDoubleSpinBox* origin[] = {coordinateBox(&dialog, request.origin.x), coordinateBox(&dialog, request.origin.y),
                                coordinateBox(&dialog, request.origin.z)};
    form->addRow("Origin &X:", origin[0]);
    form->addRow("Origin &Y:", origin[1]);
    form->addRow("Origin &Z:", origin[2]);
    QComboBox* first = axisBox(&dialog, request.axes[0], request.withPlane);
    // Null by two points, which also leaves out its row and keeps the request's second axis as it
    // was.
    QComboBox* second = request.withPlane ? axisBox(&dialog, request.axes[1], true) : nullptr;
    form->addRow(request.withPlane ? "&First axis:" : "&Axis:", first);
    if (second)
        form->addRow("&Second axis:", second);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Nothing has been written to `request` yet, so cancelling leaves it unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.origin = {origin[0]->value(), origin[1]->value(), origin[2]->value()};
    request.axes[0] = String(first->currentData().toString().toStdString());
    if (second)
        request.axes[1] = String(second->currentData().toString().toStdString());
    return true;
}

} // namespace Host
