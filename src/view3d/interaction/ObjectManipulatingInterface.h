#pragma once

#include "model/Object.h"
#include "model/RootObject.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// The object that the behaviours manipulate, the transform it had when its drag began, and the transform, position
/// and parent's transform it has now. It reads them from the object's attributes ("Transformation", or "Position",
/// "Normal" or "Axis" and "Rotation") and writes a new transform back there, so that the change takes the ordinary
/// way to the model and every view. One for the process: ManipulatingHandlerBehaviour::objManipulator. UI thread.
class ObjectManipulatingInterface {
public:
    /// What the free modes can change of an object's place, by the attributes that hold it.
    enum class Freedom {
        /// Nothing places it of its own: the whole model, a measurement, a part that its file places.
        None,
        /// A position without a direction, as of a sphere or a note: a turn would leave it as it is.
        Moves,
        MovesAndTurns,
    };

    /// A new object is taken up: what it has now becomes its start. `forceReread` reads the same one again. The
    /// model's root is never taken up: nothing that it places follows it in the views.
    void setObject(Yx::Object* object, bool forceReread);
    void readObjectTransform();
    /// Under the scene lock of all views, then the model lock; then it reads the result back. A station of a project
    /// cloud is not moved: the user is told why, once each time it is taken up.
    void commitTransform(const Mat4d<double>& newTrafo);
    /// A drag begins: what the object has now is what Escape puts back, so that the drags released before stay.
    void startDrag();
    /// Writes back what the object had when it was taken up, or when its last drag began, value for value: a turn
    /// read back from a matrix would differ in the last digits. A model that had no changes when that drag began, and
    /// has had none since but the drag's own, has none again.
    void restoreStartTransform();
    /// Whether any attribute that places the object holds another value than at the start.
    bool isMovedSinceStart() const;

    /// The attributes are looked for on what the object mirrors, or on its node's attributes, or on the object.
    Yx::AttrContainer* getAttributeContainer() const;
    Yx::Attribute* getTransformationAttr() const;
    Yx::Attribute* getPositionAttr() const;
    Yx::Attribute* getRotationAttr() const;
    /// "Normal", else "Axis".
    Yx::Attribute* getNormalAttr() const;
    /// False for a null attribute, or one of another type.
    static bool readVec3Attr(const Yx::Attribute* attribute, Vec3d<double>& value);
    static void writeVec3Attr(Yx::Attribute* attribute, const Vec3d<double>& value);

    /// The model's root, whose placement the free modes leave alone.
    static bool isTheWholeModel(const Yx::Object* object);
    static Freedom freedomOf(Yx::Object* object);
    /// Why a mode that moves, or turns, leaves the object where it is, as a sentence that names it and what to select
    /// instead; empty where the mode moves it. Null is not asked about.
    static String whyItStays(Yx::Object* object, bool turning);
    /// The attributes of the object that `getAttributeContainer` would look in.
    static Yx::AttrContainer* attributesOf(Yx::Object* object);

    /// The object is taken up and the mode can change it: the moving modes, or the turning ones.
    bool canMove() const { return m_object && m_freedom != Freedom::None; }
    bool canTurn() const { return m_object && m_freedom == Freedom::MovesAndTurns; }

    const SmartPtr<Yx::Object>& getObject() const { return m_object; }
    const Vec3d<double>& getWorldPosition() const { return m_worldPosition; }
    const Mat4d<double>& getStartTrafo() const { return m_startTrafo; }
    const Vec3d<double>& getPosition() const { return m_position; }
    const Mat4d<double>& getTrafo() const { return m_trafo; }
    const Mat4d<double>& getParentTrafo() const { return m_parentTrafo; }

private:
    Yx::Attribute* findAttr(const char* name) const;
    /// The present values become the start.
    void keepStart();
    /// Under the scene lock of all views, then the model lock.
    void putBackStartValues();

    /// An attribute that places the object, and a copy of the value that it had at the start.
    struct StartValue {
        SmartPtr<Yx::Attribute> attribute, value;
    };

    SmartPtr<Yx::Object> m_object;
    Vec3d<double> m_worldPosition;
    Mat4d<double> m_startTrafo;
    Vec3d<double> m_startPosition;
    std::vector<StartValue> m_startValues;
    Vec3d<double> m_position;
    Mat4d<double> m_trafo;
    Mat4d<double> m_parentTrafo;
    /// A station of a project cloud, which keeps its place.
    bool m_fixed = false;
    Freedom m_freedom = Freedom::None;
    /// The refusal to move it was told since it was last taken up.
    bool m_refusalShown = false;
    /// What the commits since the drag began changed of the model, which Escape takes back.
    Yx::TakeBackMark m_changes;
};

} // namespace Yx3d
