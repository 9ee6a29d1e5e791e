/*
 * Turns mouse clicks in a viewer into measurements. A press stores its position; a release close
 * to it is a click, which goes to the object or the scan-point handler as chosen at construction.
 * Clicked objects gather in m_objects, and from the second one on they are handed to a
 * MeasureObject in the model, which a reset lets go of and a removal takes out again.
 */
#include "model/MeasureObjectHandler.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/ObjectNames.h"

namespace Yx {

MeasureObjectHandler::MeasureObjectHandler(int typeCode, BaseViewer* viewer, bool objectMeasuring)
    : EventHandler(typeCode), m_objectMeasuring(objectMeasuring), m_current(viewer), m_input(viewer)
{}

bool MeasureObjectHandler::OnLButtonDown(unsigned, Vec2i pixel)
{
    m_pressedAt = pixel;
    return true;
}

bool MeasureObjectHandler::OnLButtonUp(unsigned, Vec2i pixel)
{
    // The press is used up whatever follows, so a second release without a new press is no click.
    // After a press at (100, 100), a release at (102, 98) still counts and one at (103, 100) does
    // not.
    const auto pressedAt = std::exchange(m_pressedAt, std::nullopt);
    if (!pressedAt || std::abs(pixel.x - pressedAt->x) > ClickTolerance ||
        std::abs(pixel.y - pressedAt->y) > ClickTolerance)
        return false;
    if (m_objectMeasuring)
        handleClickOnObject(pixel);
    else
        handleClickOnScanPoint(pixel);
    return true;
}

void MeasureObjectHandler::handleClickOnObject(Vec2i pixel)
{
    const auto object = pickObject(pixel);
    if (!object)
        return refuseClick("There is no object there.");
    const bool surface = isA<Plane>(object) || isA<Pipe>(object);
    const bool afterOnePoint = m_objects.size() == 1;
    // A plane or pipe that is not point-like passes only as the second object: sphere, plane is
    // accepted, but sphere, sphere, plane is refused and leaves m_objects as it was.
    if (!MeasureObject::isObjectLikePoint(*object) && !(surface && afterOnePoint)) {
        const String name = quotedName(*object);
        if (m_objects.empty())
            return refuseClick(name + " cannot start a measurement between objects.");
        return refuseClick(name +
                           (surface ? " can end only a measurement from one object." : " cannot be measured to."));
    }
    m_objects.push_back(object);
    if (m_objects.size() >= 2) {
        const AllocMain lock;
        if (!m_measurement) {
            m_measurement = make<MeasureObject>();
            // State and objects are set before the measurement joins the model, so it does not
            // appear there empty.
            m_measurement->setFinished(false);
            m_measurement->setMeasuredObjects(m_objects);
            m_measurement->attachToModel();
        } else {
            m_measurement->setMeasuredObjects(m_objects);
        }
    }
    // Nothing can follow the surface.
    if (surface) {
        m_measurement->setFinished(true);
        resetMeasurement();
    }
    updateStatus();
}

void MeasureObjectHandler::refuseClick(const String& why)
{
    MessageBeep();
    StatusBar("Measurement: " + why + " " + objectPrompt());
}

String MeasureObjectHandler::objectPrompt() const
{
    if (m_objects.empty())
        return "Click a point, a sphere or an origin to start; Escape ends.";
    return m_objects.size() == 1 ? "Click the next object, or a plane or a pipe to end; Escape ends."
                                 : "Click the next point, sphere or origin; Escape ends.";
}

void MeasureObjectHandler::resetMeasurement()
{
    m_measurement.reset();
    m_objects.clear();
}

void MeasureObjectHandler::updateStatus()
{
    StatusBar("Measurement: " + objectPrompt());
}

void MeasureObjectHandler::addMeasureObject(const SmartPtr<MeasureObject>& measurement)
{
    m_measurement = measurement;
}

void MeasureObjectHandler::removeMeasureObject()
{
    // The member is null before the model changes, and the local reference keeps the measurement
    // alive once its parent has let go.
    if (const auto measurement = std::exchange(m_measurement, nullptr)) {
        const AllocMain lock;
        if (const auto parent = measurement->retainParent())
            parent->rmChild(measurement);
        measurement->dropFolderMadeForIt();
    }
    // After a single click there is no measurement yet, only this first object to forget.
    m_objects.clear();
}

} // namespace Yx
