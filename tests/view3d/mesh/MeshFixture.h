/*
 * Supplies the scene that the mesh tests share: an application object that records its messages, a
 * camera south of the origin and a square mesh for it to see. Tests change the model or run a
 * command through the fixture, then judge the outcome by pixels, command states and recorded
 * messages. Both command helpers call SyncAll first and act on the host of `view`.
 */
#pragma once

#include "model/Command.h"
#include "support/ViewFixture.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"

#include <gmock/gmock.h>

namespace Yx3d {

/// Notes what the user is told and asked, and the progress of long work.
struct RecordingApp : Yx::AppInterface {
    void informUser(const String& text) override { heard.push_back(text); }
    // Questions join the same list as plain messages, so a count of `heard` covers both. The reply
    // is no until a test sets `answer`.
    bool askUser(const String& question) override
    {
        heard.push_back(question);
        return answer;
    }

    void showProgress(const String& /*task*/, double fraction) override { progress.push_back(fraction); }
    void reportException(const Yx::Exception& exception) override { reported.push_back(exception); }

    std::vector<String> heard;
    std::vector<Yx::Exception> reported;
    bool answer = false;
    std::vector<double> progress;
};

/// One view that looks north at the origin.
class MeshView : public ModelTest {
protected:
    MeshView() : ModelTest(make<RecordingApp>()) { view.lookAt({0, -8, 0}); }

    RecordingApp& user() { return static_cast<RecordingApp&>(*app); }

    Yx::CommandState stateOf(const String& command, Yx::Object* selected)
    {
        Yx::SyncAll();
        return Yx::UIDispatcher::getCommand(command)->evaluate({view.host, {selected}});
    }
    bool run(const String& command, const Yx::SelectionList& selection)
    {
        Yx::SyncAll();
        return Yx::UIDispatcher::run(command, {view.host, selection});
    }

    TestView view;
};

/// A lit square about the origin that faces south, with sides of 2.
inline SmartPtr<_3Mesh> squareMesh(const Vec3f& color = {1, 0, 0})
{
    // Both triangles wind so that their cross product points to -y, as the normals do. For 0, 1, 2
    // the edges (2, 0, 0) and (2, 0, 2) give (0, -4, 0).
    const MeshArrays square{.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}},
                            .normals = std::vector<Vec3f>(4, {0, -1, 0}),
                            .texCoords = {},
                            .indices = {0, 1, 2, 0, 2, 3}};
    return makeShape<_3Mesh>(nullptr, square.toGeometry(), _3Appearance::withColor(color));
}

template <class T>
std::vector<T> contentsOf(const _3BufferItem* buffer)
{
    // The reader ends with this call and the caller gets its own vector, so no access to the
    // buffer stays open.
    const BufferReader<T> elements(buffer);
    return {elements.begin(), elements.end()};
}

} // namespace Yx3d
