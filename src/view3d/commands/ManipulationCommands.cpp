// The commands that take the manipulator of the active view back and forth through the steps of its drags, and that
// make the manipulated object larger or smaller.

#include "model/AppInterface.h"
#include "model/Command.h"
#include "view3d/interaction/TransformationAnimation.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d::Commands {
namespace {

using Yx::Accessibility;
using Yx::StateContext;
using Matrix = Mat4d<double>;
using History = std::vector<Matrix>;

SmartPtr<_3Transform> currentManipulator()
{
    const auto context = _3Models::context();
    return context ? dynamicCast<_3Transform>(context->manipulators().getManipulatorCurrent()) : nullptr;
}

Yx::Attr<History>* historyOf(const _3Transform& manipulator, const String& name)
{
    return manipulator.findAttribute<History>(name);
}

const String& undoName()
{
    return Yx::AttrStrings::key(Yx::Message::TrafoUndo);
}

const String& redoName()
{
    return Yx::AttrStrings::key(Yx::Message::TrafoRedo);
}

SmartPtr<OglViewer> activeView()
{
    return OglViewer::of(Yx::BaseViewer::getActiveViewer());
}

/// Where the manipulated object's centre is in the manipulator's frame.
Vec3f centreOf(const _3Transform& manipulator)
{
    const auto object = manipulator.getChild(0);
    const auto trafo = object ? object->getDTrafoOut() : std::nullopt;
    return trafo ? Vec3f(trafo->getTranslation()) : Vec3f();
}

/// Plays the manipulator from one transformation to another in the view, with the model lock given up meanwhile.
void animate(OglViewer& view, _3Transform& manipulator, const Mat4f& from, const Mat4f& to)
{
    const Yx::ReleaseAllocMain unlocked;
    TransformationAnimation animation(&view, &manipulator);
    animation.setTrafoStart(from);
    animation.setTrafoEnd(to);
    animation.setRotationCenter(centreOf(manipulator));
}

/// What the undo and redo of manipulations go through: the current manipulator, else the node of the selected object
/// in the active view when a move without a manipulator, such as a fit's, left its steps there. Under the model lock.
SmartPtr<_3Transform> historyHolder(const StateContext& context)
{
    if (auto manipulator = currentManipulator())
        return manipulator;
    SmartPtr<OglViewer> view = OglViewer::of(context.getInputViewer().get());
    if (!view)
        view = activeView();
    const _3Root* root = view ? view->getSceneRoot() : nullptr;
    const auto node =
        root ? dynamicCast<_3Transform>(root->lookupMatchToObject(context.getFirstSelectionObject())) : nullptr;
    return node && historyOf(*node, undoName()) && historyOf(*node, redoName()) ? node : nullptr;
}

/// Gives the object of a node that has no manipulator another placement in its parent's frame: an object with a
/// transformation takes it, and one placed by its attributes, a pipe by its centre and axis, moves by what takes the
/// one to the other. Under the model lock.
void placeObjectOf(_3Transform& node, const Matrix& from, const Matrix& to)
{
    const auto object = node.getCorrespondingYXObject();
    if (!object)
        node.setDTrafoOut(to);
    else if (object->getDTrafoOut())
        object->setDTrafoOut(to);
    else
        object->adjustGlobalParamsToTrafo(from.inverted() * to);
}

/// The two lists of the current manipulator, as they are kept, and put back in place without telling anybody.
struct Histories {
    static std::optional<Histories> of(const SmartPtr<_3Transform>& manipulator)
    {
        auto* undo = manipulator ? historyOf(*manipulator, undoName()) : nullptr;
        auto* redo = manipulator ? historyOf(*manipulator, redoName()) : nullptr;
        if (!undo || !redo)
            return std::nullopt;
        return Histories{
            manipulator, undo, redo, undo->getValue(), redo->getValue(), manipulator != currentManipulator()};
    }
    void writeBack() const
    {
        undoAttr->store(undo);
        redoAttr->store(redo);
    }
    /// Shows the holder moving from where it is to the step `to`, and moves the object of a node that stands for no
    /// manipulator, whose model keeps where it is.
    void moveTo(const Matrix& to, const Matrix* from = nullptr) const
    {
        const Matrix start = from ? *from : Matrix(manipulator->getTrafoOut());
        if (const auto view = activeView())
            animate(*view, *manipulator, Mat4f(start), Mat4f(to));
        if (isObjectNode)
            placeObjectOf(*manipulator, start, to);
    }

    SmartPtr<_3Transform> manipulator;
    Yx::Attr<History>*undoAttr, *redoAttr;
    History undo, redo;
    bool isObjectNode;
};

/// Not available where the application has no manipulators; else enabled when `enabled` says so.
class ManipulatorCommand : public Yx::Command {
public:
    ManipulatorCommand(String id, String title, bool locks) : Command(std::move(id), std::move(title)), m_locks(locks)
    {}

    Yx::CommandState evaluate(const StateContext& context) const final
    {
        Yx::CommandState state = Command::evaluate(context);
        std::optional<Yx::AllocMain> lock;
        if (m_locks)
            lock.emplace();
        if (const auto app = Yx::theApp(); app && !app->isManipulatorSupported()) {
            state.accessibility = Accessibility::NotAvailable;
            return state;
        }
        const auto manipulator = holder(context);
        state.accessibility = manipulator && enabled(*manipulator) ? Accessibility::Enabled : Accessibility::Disabled;
        return state;
    }

protected:
    /// What the command works on.
    virtual SmartPtr<_3Transform> holder(const StateContext&) const { return currentManipulator(); }

private:
    virtual bool enabled(const _3Transform& manipulator) const = 0;

    const bool m_locks;
};

size_t entriesOf(const _3Transform& manipulator, const String& name)
{
    const auto* list = historyOf(manipulator, name);
    return list ? list->getValue().size() : 0;
}

class Object3_Command_UndoManipulation : public ManipulatorCommand {
public:
    Object3_Command_UndoManipulation() : ManipulatorCommand("Object3D:ManipulatorUndo", "Undo Manipulation", true) {}

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        Yx::AllocMain lock;
        auto lists = Histories::of(historyHolder(context));
        if (!lists || lists->undo.size() < 2)
            return nullptr;
        lists->redo.push_back(lists->undo.back());
        lists->undo.pop_back();
        lists->moveTo(lists->undo.back());
        lists->writeBack();
        return nullptr;
    }

private:
    SmartPtr<_3Transform> holder(const StateContext& context) const override { return historyHolder(context); }
    bool enabled(const _3Transform& manipulator) const override { return entriesOf(manipulator, undoName()) >= 2; }
};

class Object3_Command_UndoManipulationAll : public ManipulatorCommand {
public:
    Object3_Command_UndoManipulationAll()
        : ManipulatorCommand("Object3D:ManipulatorUndoAll", "Undo All Manipulations", true)
    {}

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        Yx::AllocMain lock;
        auto lists = Histories::of(historyHolder(context));
        if (!lists)
            return nullptr;
        while (lists->undo.size() >= 2) {
            const Matrix last = lists->undo.back();
            lists->moveTo(lists->undo[lists->undo.size() - 2], &last);
            lists->redo.push_back(last);
            lists->undo.pop_back();
        }
        lists->writeBack();
        return nullptr;
    }

private:
    SmartPtr<_3Transform> holder(const StateContext& context) const override { return historyHolder(context); }
    bool enabled(const _3Transform& manipulator) const override { return entriesOf(manipulator, "TrafoUndo") >= 2; }
};

class Object3_Command_RedoManipulation : public ManipulatorCommand {
public:
    Object3_Command_RedoManipulation() : ManipulatorCommand("Object3D:ManipulatorRedo", "Redo Manipulation", true) {}

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        {
            Yx::AllocMain lock;
            auto lists = Histories::of(historyHolder(context));
            if (!lists || lists->redo.empty())
                return nullptr;
            lists->undo.push_back(lists->redo.back());
            lists->redo.pop_back();
            lists->moveTo(lists->undo.back());
            lists->writeBack();
        }
        // Only to bring the host's idea of it up to date.
        if (const Yx::Command* self = Yx::UIDispatcher::getCommand("Object3D:ManipulatorRedo"))
            self->evaluate(context);
        return nullptr;
    }

private:
    SmartPtr<_3Transform> holder(const StateContext& context) const override { return historyHolder(context); }
    bool enabled(const _3Transform& manipulator) const override { return entriesOf(manipulator, redoName()) >= 1; }
};

/// Resizes the manipulated object in place. It records no undo step.
class ManipulationScale : public ManipulatorCommand {
public:
    ManipulationScale(String id, String title, double factor)
        : ManipulatorCommand(std::move(id), std::move(title), false), m_factor(factor)
    {}

    SmartPtr<Yx::Object> execute(const StateContext&) override
    {
        SmartPtr<_3Transform> object;
        Matrix scale, rotation;
        {
            const Yx::AllocMain lock;
            const auto manipulator = currentManipulator();
            object = manipulator ? dynamicCast<_3Transform>(manipulator->getChild(0)) : nullptr;
            if (!object)
                return nullptr;
            const Matrix trafo = object->getDTrafoOut().value_or(Matrix());
            Matrix withoutTranslation = trafo;
            withoutTranslation.setTranslation({});
            withoutTranslation.decompose(scale, rotation);
            rotation.setTranslation(trafo.getTranslation());
        }
        const AllocScene lock(nullptr, AllocScene::getWriteContext());
        const Matrix scaled = Matrix::scaling({m_factor * scale[0], m_factor * scale[5], m_factor * scale[10]});
        object->setDTrafoOut(scaled * rotation);
        return nullptr;
    }

private:
    bool enabled(const _3Transform&) const override { return true; }

    const double m_factor;
};

/// Up and then down leaves 0.99 of the size.
class Object3_Command_ManipulationScaleUp : public ManipulationScale {
public:
    Object3_Command_ManipulationScaleUp() : ManipulationScale("Object3D:ManipulatorScaleUp", "Larger Handles", 1.1) {}
};

class Object3_Command_ManipulationScaleDown : public ManipulationScale {
public:
    Object3_Command_ManipulationScaleDown() : ManipulationScale("Object3D:ManipulatorScaleDown", "Smaller Handles", 0.9)
    {}
};

Object3_Command_UndoManipulation undoManipulation;
Object3_Command_UndoManipulationAll undoAllManipulations;
Object3_Command_RedoManipulation redoManipulation;
Object3_Command_ManipulationScaleUp scaleUp;
Object3_Command_ManipulationScaleDown scaleDown;

} // namespace
} // namespace Yx3d::Commands
