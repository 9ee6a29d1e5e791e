#pragma once

#include "base/Mat4d.h"
#include "base/String.h"
#include "base/Vec.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Pixels handed to a headset: rows from the top, `channels` bytes a pixel.
class Bitmap {
public:
    Bitmap(int width, int height, int channels, std::vector<unsigned char> pixels)
        : m_width(width), m_height(height), m_channels(channels), m_pixels(std::move(pixels))
    {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    const std::vector<unsigned char>& pixels() const { return m_pixels; }

private:
    int m_width, m_height, m_channels;
    std::vector<unsigned char> m_pixels;
};

/// The headset's runtime. Here the headset is scripted: see VRManager.
namespace VR {
using Kw_1_1::Mat4f;
using Kw_1_1::Vec3d;
using Kw_1_1::Vec3f;

/// OpenGL's primitive modes.
enum PrimitiveCode : int {
    Points = 0,
    Lines = 1,
    LineStrip = 3,
    Triangles = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
    Quads = 7
};

struct Mesh {
    std::vector<Vec3f> vertices;
    std::vector<Vec3f> normals;
    std::vector<std::array<unsigned char, 3>> colors;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<uint32_t> indices;
    std::shared_ptr<::Bitmap> texture;
    int primitive = Triangles;
};

struct AnnotationData {
    Vec3d<double> position;
    std::string name;
    std::string id;
};

struct MeasurementData {
    std::vector<Vec3f> points;
    std::string id;
};

/// A visible point in eye coordinates (x to the right, y up, z towards the viewer), with its colour.
struct Point3dRGBA {
    float x, y, z;
    unsigned char r, g, b, a;
};
static_assert(sizeof(Point3dRGBA) == 16);

/// What a measured point lies on.
enum Renderable : int { PointCloudHit = 1, MeshHit = 2 };

struct VRGlobals {
    enum ErrorCodes : int { Ok = 0, RuntimeMissing = 1, NoHeadset = 2, HeadsetLocked = 3, Failed = 4 };
};

/// What the runtime asks of the view that it shows. All calls come on the thread of `VRManager::runRenderLoop`.
class IVRView {
public:
    enum VRDeviceType : int { Vive = 0, Oculus = 1 };

    /// The points seen from `position` with `up`, looking along -`back`.
    virtual void pointSearch(float fieldOfView, const unsigned short* resolution, float nearDistance, float farDistance,
                             Vec3d<double> position, Vec3d<double> up, Vec3d<double> back,
                             std::vector<Point3dRGBA>& out) = 0;
    virtual std::vector<MeasurementData> getMeasurementsForScene() = 0;
    virtual std::vector<AnnotationData> getAnnotationsForScene() = 0;
    virtual std::vector<std::pair<Mesh, Mat4f>> getMeshes() = 0;
    virtual void buildMeshes(std::vector<Mesh>& out) = 0;
    virtual bool getUiImage(std::vector<unsigned char>& pixels, int& width, int& height) = 0;
    virtual void onUIMouseMove(int x, int y, bool pressed) = 0;
    virtual void onUIMouseClick(int x, int y, bool pressed) = 0;
    virtual void onClose() = 0;
    virtual void onMeasurementTaken(const Vec3f& point, float radius, Renderable hit) = 0;
    virtual void onMeasurementStarted(const Vec3f& point, float radius, Renderable hit) = 0;
    virtual MeasurementData saveCurrentMeasurement() = 0;
    virtual void onObjectClicked(const Kw_1_1::String& uuid) = 0;
    /// Rows from the bottom, 4 bytes a pixel.
    virtual void takeScreenshot(const std::vector<unsigned char>& pixels, int width, int height,
                                const Mat4f& camera) = 0;
    virtual void setVRDeviceType(VRDeviceType type) = 0;
    virtual bool getNewFlyToPoint(Vec3f& point, float& value, Vec3f& vector) = 0;
    /// Columns: right, up, back, position.
    virtual void setCameraMatrixWorldSpace(const Mat4f& camera) = 0;
    virtual void setWalkMode(bool walk) = 0;
    virtual bool getWalkMode() = 0;
    virtual void setPointSize(int size) = 0;
    virtual int getPointSize() = 0;
    virtual std::string getLengthUnit() = 0;
    virtual std::string convertToUserLength(float length) = 0;
    virtual bool areBothPointsRefined() const = 0;
    virtual void resetPointRefinement() = 0;
    virtual void setMeshesVisibility(bool visible) = 0;
    virtual bool getMeshesVisibility() = 0;
    virtual bool loadMeshFromFile(const Kw_1_1::String& path, std::vector<float>& positions,
                                  std::vector<unsigned char>& colors, std::vector<unsigned int>& indices) = 0;

protected:
    ~IVRView() = default;
};

/// Where the headset stood and looked in one frame, in the view's scene coordinates.
struct Pose {
    Vec3f position;
    Vec3f direction{0, 1, 0};
    Vec3f up{0, 0, 1};

    /// Columns right, up, back and position, as `setCameraMatrixWorldSpace` gets them.
    Mat4f cameraMatrix() const;
};

/// One frame drawn for the headset, and what the view told it for that frame.
struct FrameRecord {
    int index = 0; ///< From 1.
    int width = 0, height = 0;
    std::vector<unsigned char> rgba; ///< Rows from the top.
    Pose pose;
    size_t pointCount = 0;
    bool panelShown = false;
    std::vector<std::string> annotationIds;
    std::vector<std::string> measurementIds;
    std::vector<std::string> segmentLengths; ///< As `convertToUserLength` gives them, one for each measurement.
    /// Whether all the steps of the script have been taken.
    bool scriptDone = false;

    unsigned char* at(int x, int y) { return rgba.data() + (size_t(y) * width + x) * 4; }
    const unsigned char* at(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

/// Runs a headset. There is no device here: the headset plays a script, a JSON text that a program installs
/// (`installScript`) or a file that the environment variable YX3D_VR_HEADSET names. Its pace is that of
/// Kw_1_1::SteadyClock; while that clock is stopped, each frame moves it on by one frame's time and nothing sleeps.
class VRManager {
public:
    VRManager(const Vec3f& startPosition, IVRView* view);
    VRManager(const VRManager&) = delete;
    ~VRManager();

    /// Takes the script. The two colours are the top and bottom of the background, from 0 to 1; the flag and the
    /// text are kept for a real device.
    VRGlobals::ErrorCodes init(int flag, const Vec3f& topColor, const Vec3f& bottomColor, const std::string& text);
    /// Why the last `init` refused the script, in one line for the user; empty when it did not refuse one.
    const std::string& refusal() const;
    /// Plays the script, then holds the last pose; returns when VR is closed.
    VRGlobals::ErrorCodes runRenderLoop();
    /// From any thread, also before `runRenderLoop`, which then returns at once.
    VRGlobals::ErrorCodes closeVR();

    /// Replaces the environment's script for the headsets started from now on; nothing goes back to it.
    static void installScript(std::optional<std::string> json);
    using FrameSink = std::function<void(const FrameRecord&)>;
    /// Hears every frame, on the render-loop thread. Null for none.
    static void setFrameSink(FrameSink sink);

private:
    /// Logs why the script is refused and keeps it for `refusal`.
    VRGlobals::ErrorCodes refuse(std::string why);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace VR
