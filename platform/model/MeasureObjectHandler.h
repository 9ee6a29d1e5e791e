#pragma once

#include "model/BaseViewer.h"
#include "model/Shapes.h"

namespace Yx {

/// The measuring tool of a viewer. It owns the measurement that is being made: between objects that the user clicks,
/// or, in a subclass, between points. A click is a press and a release at one place. UI thread.
class MeasureObjectHandler : public EventHandler {
    KW_CLASS(MeasureObjectHandler, EventHandler)
public:
    /// Moves of up to this many pixels between press and release still make a click.
    static constexpr int ClickTolerance = 2;

    MeasureObjectHandler(int typeCode, BaseViewer* viewer, bool objectMeasuring);

    bool OnLButtonDown(unsigned flags, Vec2i pixel) override;
    bool OnLButtonUp(unsigned flags, Vec2i pixel) override;

    bool isObjectMeasuring() const { return m_objectMeasuring; }
    const SmartPtr<MeasureObject>& getMeasurement() const { return m_measurement; }
    /// The objects of an object measurement so far, the first one before the measurement exists.
    const ObjectList& getMeasuredObjects() const { return m_objects; }

    virtual void handleClickOnScanPoint(Vec2i /*pixel*/) {}
    /// Adds a point-like object; a plane or a pipe after one point ends an object measurement.
    virtual void handleClickOnObject(Vec2i pixel);
    /// Lets go of the measurement, which stays in the model.
    virtual void resetMeasurement();
    virtual void updateStatus();
    virtual bool hasMeasurementBegun() const { return m_measurement || !m_objects.empty(); }
    virtual void addMeasureObject(const SmartPtr<MeasureObject>& measurement);
    /// Takes the measurement out of the model, and lets go of it.
    void removeMeasureObject();

protected:
    /// The object under a pixel that counts from the top left; null where the viewer cannot tell.
    virtual SmartPtr<Object> pickObject(Vec2i /*pixel*/) { return nullptr; }

    BaseViewer* getCurrentViewer() const { return m_current; }
    void setCurrentViewer(BaseViewer* viewer) { m_current = viewer; }
    BaseViewer* getStoredInputViewer() const { return m_input; }
    void setStoredInputViewer(BaseViewer* viewer) { m_input = viewer; }

private:
    /// Beeps, and tells in the status bar why along with what the tool waits for.
    void refuseClick(const String& why);
    /// What the tool waits for in a measurement between objects.
    String objectPrompt() const;

    SmartPtr<MeasureObject> m_measurement;
    ObjectList m_objects;
    const bool m_objectMeasuring;
    SmartPtr<BaseViewer> m_current, m_input;
    std::optional<Vec2i> m_pressedAt;
};

} // namespace Yx
