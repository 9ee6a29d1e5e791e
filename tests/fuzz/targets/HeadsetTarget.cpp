/*
 * Plays a JSON script through VRManager and counts the input as accepted when the headset starts.
 * run() first rewrites the script so that its frames land in the temporary folder and its loads
 * name one fixed mesh, then installs it, and only after that creates a headset on a stub view. The
 * frame sink waits for the frame that ends the script and closes the headset, which lets the
 * render loop return. Script, sink and clock are set through static calls and outlast a single
 * headset, so the target's destructor puts them back.
 */
#include "fuzz/targets/Target.h"

#include "base/Time.h"
#include "vr/Holodex.h"

#include <json/json.h>

namespace Fuzz {
namespace {

using namespace VR;

/// Shows the headset a few points and a triangle, and takes what it is told without a view behind it.
class PlainView final : public IVRView {
public:
    void pointSearch(float, const unsigned short*, float, float, Vec3d<double>, Vec3d<double>, Vec3d<double>,
                     std::vector<Point3dRGBA>& out) override
    {
        out = {{0, 0, -2, 255, 0, 0, 255}, {0.5f, 0.2f, -3, 0, 255, 0, 255}, {-1, -1, -0.5f, 0, 0, 255, 255}};
    }
    std::vector<MeasurementData> getMeasurementsForScene() override { return {{{{0, 0, 0}, {1, 0, 0}}, "m"}}; }
    std::vector<AnnotationData> getAnnotationsForScene() override { return {}; }
    std::vector<std::pair<Mesh, Mat4f>> getMeshes() override { return {{triangle(), Mat4f()}}; }
    void buildMeshes(std::vector<Mesh>& out) override { out = {triangle()}; }
    bool getUiImage(std::vector<unsigned char>& pixels, int& width, int& height) override
    {
        // Four bytes for each of 4 × 4 pixels, so the buffer holds 64.
        width = height = 4;
        pixels.assign(size_t(width * height * 4), 128);
        return true;
    }
    void onUIMouseMove(int, int, bool) override {}
    void onUIMouseClick(int, int, bool) override {}
    void onClose() override {}
    void onMeasurementTaken(const Vec3f&, float, Renderable) override {}
    void onMeasurementStarted(const Vec3f&, float, Renderable) override {}
    MeasurementData saveCurrentMeasurement() override { return {}; }
    void onObjectClicked(const Kw_1_1::String&) override {}
    void takeScreenshot(const std::vector<unsigned char>& pixels, int width, int height, const Mat4f&) override
    {
        // The sides are widened before they are multiplied, so the product is not formed as an
        // int. An image of 64 × 48 must come with 12288 bytes; any other size throws, which counts
        // as a finding.
        if (pixels.size() != size_t(width) * size_t(height) * 4)
            throw std::logic_error("A screenshot is not as large as it says.");
    }
    void setVRDeviceType(VRDeviceType) override {}
    bool getNewFlyToPoint(Vec3f&, float&, Vec3f&) override { return false; }
    void setCameraMatrixWorldSpace(const Mat4f&) override {}
    void setWalkMode(bool walk) override { m_walk = walk; }
    bool getWalkMode() override { return m_walk; }
    void setPointSize(int size) override { m_pointSize = size; }
    int getPointSize() override { return m_pointSize; }
    std::string getLengthUnit() override { return "m"; }
    std::string convertToUserLength(float length) override { return std::to_string(length); }
    bool areBothPointsRefined() const override { return true; }
    void resetPointRefinement() override {}
    void setMeshesVisibility(bool visible) override { m_meshes = visible; }
    bool getMeshesVisibility() override { return m_meshes; }
    // The path is ignored. The buffers agree with each other: nine floats are three vertices, nine
    // bytes are three colours of three channels, and the indices stay below three.
    bool loadMeshFromFile(const Kw_1_1::String&, std::vector<float>& positions, std::vector<unsigned char>& colors,
                          std::vector<unsigned int>& indices) override
    {
        positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        colors.assign(9, 200);
        indices = {0, 1, 2};
        return true;
    }

private:
    static Mesh triangle()
    {
        Mesh mesh;
        mesh.vertices = {{0, 1, -1}, {1, 1, -1}, {0, 2, -1}};
        mesh.indices = {0, 1, 2};
        return mesh;
    }

    bool m_walk = false, m_meshes = true;
    int m_pointSize = 1;
};

/// A headset script, played to its end on a stopped clock. Its folder of frames is the target's own, and the files
/// that it loads are not read.
class HeadsetTarget : public Target {
public:
    HeadsetTarget() { Kw_1_1::SteadyClock::setManual(true); }

    ~HeadsetTarget() override
    {
        // A target created later in the same process would otherwise meet this one's script and a
        // stopped clock.
        VRManager::setFrameSink(nullptr);
        VRManager::installScript(std::nullopt);
        Kw_1_1::SteadyClock::setManual(false);
    }

    std::vector<std::string> seeds() override
    {
        return {R"({"eye": [64, 48], "steps": [{"pose": {"position": [0, 0, 1.5], "direction": [0, 1, 0]}, "frames": 2},
                    {"pointSize": 3}, {"walk": true}, {"meshes": false}, {"move": [10, 10]}, {"click": [10, 10]},
                    {"select": "x"}, {"screenshot": true}, {"pose": {"up": [1, 0, 0]}}]})",
                R"({"rate": 60, "fieldOfView": 60, "eye": [32, 32], "frames": "frames", "steps": [
                    {"measure": [{"point": [0, 0, 0], "radius": 0}, {"point": [1, 2, 3], "radius": 0.5, "hit": 2}]},
                    {"load": "mesh.ply"}, {"pose": {}, "frames": 1}, {"close": true}]})",
                R"({"device": 1, "eye": [8, 8], "steps": [{"screenshot": true}]})"};
    }

    bool run(std::string_view input) override
    {
        VRManager::installScript(confined(input));
        // Declared before the headset that is given its address, and so destroyed after it.
        PlainView view;
        VRManager headset({0, 0, 0}, &view);
        // The lambda holds the local headset by reference, so the sink has to be taken off again
        // before run() returns.
        VRManager::setFrameSink([&](const FrameRecord& frame) {
            if (frame.scriptDone)
                headset.closeVR();
        });
        const VRGlobals::ErrorCodes started = headset.init(0, {0.2f, 0.2f, 0.3f}, {0, 0, 0}, "");
        if (started == VRGlobals::Ok)
            headset.runRenderLoop();
        VRManager::setFrameSink(nullptr);
        return started == VRGlobals::Ok;
    }

private:
    /// The script, with its frames written into the target's folder and no file loaded.
    std::string confined(std::string_view input) const
    {
        Json::Value script;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        // Text that does not parse, or whose root is no object, passes through unchanged, so that
        // installScript() still meets malformed input.
        if (!reader->parse(input.data(), input.data() + input.size(), &script, nullptr) || !script.isObject())
            return std::string(input);
        if (script.isMember("frames"))
            script["frames"] = (m_folder / "frames").string();
        // Looking up a missing key with [] would add a null member. Without steps the reference
        // falls back to the script itself, which is an object and no array, so the loop below does
        // not run.
        Json::Value& steps = script.isMember("steps") ? script["steps"] : script;
        for (Json::ArrayIndex i = 0; steps.isArray() && i < steps.size(); ++i) {
            // JsonCpp takes a lookup by key only on an object or null, hence isObject() first. A
            // step {"load": "a/b.ply"} becomes {"load": "mesh.ply"}, and its other members stay.
            if (steps[i].isObject() && steps[i].isMember("load"))
                steps[i]["load"] = "mesh.ply";
        }
        return Json::writeString(Json::StreamWriterBuilder(), script);
    }
};

} // namespace

std::unique_ptr<Target> makeHeadsetTarget()
{
    return std::make_unique<HeadsetTarget>();
}

} // namespace Fuzz
