#pragma once

#include "model/BaseViewer.h"
#include "model/IError.h"
#include "model/LengthConverter.h"
#include "model/RootObject.h"
#include "view3d/mesh/PolygonTree.h"
#include "vr/Holodex.h"

#include <atomic>
#include <functional>
#include <future>
#include <mutex>

namespace Json {
class Value;
}

namespace Yx {
class ModelContext;
class OffscreenHTML;
class PtSetObject;
class ScanPointOctDataBase;
} // namespace Yx

namespace Yx3d {

class OglViewer;
class PC2PointSearch;
class _3Root;

/// Mirrors one of the host's 3D viewers into a headset. The host thread activates and deactivates it; everything the
/// runtime asks for comes on the render-loop thread that activation starts, which also blocks the 3D view's own
/// frames meanwhile. The host keeps the view until `deactivate` has returned.
class VRView : public VR::IVRView {
public:
    using OnClosed = std::function<void()>;
    static constexpr uint64_t OBJECT_COUNT_LIMIT = 16;

    VRView();
    VRView(const VRView&) = delete;
    virtual ~VRView();

    /// Returns once the headset's start-up is known; null when it raised no error.
    std::unique_ptr<Yx::IError> activateForView(Yx::Base3dViewer* viewer, OnClosed onClosed);
    /// Closes the headset and waits for the render loop and for running refinements to end. Null always.
    std::unique_ptr<Yx::IError> deactivate();
    /// The next frame moves the headset there. Host thread.
    void setFlyToPoint(Vec3f point, float value, Vec3f vector);
    VRDeviceType getVRDeviceType() const { return m_deviceType; }

    // The runtime's calls, on the render-loop thread.

    void pointSearch(float fieldOfView, const unsigned short* resolution, float nearDistance, float farDistance,
                     Vec3d<double> position, Vec3d<double> up, Vec3d<double> back,
                     std::vector<VR::Point3dRGBA>& out) override;
    std::vector<VR::MeasurementData> getMeasurementsForScene() override;
    std::vector<VR::AnnotationData> getAnnotationsForScene() override;
    std::vector<std::pair<VR::Mesh, Mat4d<float>>> getMeshes() override;
    void buildMeshes(std::vector<VR::Mesh>& out) override;
    bool getUiImage(std::vector<unsigned char>& pixels, int& width, int& height) override;
    void onUIMouseMove(int x, int y, bool pressed) override;
    void onUIMouseClick(int x, int y, bool pressed) override;
    void onClose() override;
    void onMeasurementTaken(const Vec3f& point, float radius, VR::Renderable hit) override;
    void onMeasurementStarted(const Vec3f& point, float radius, VR::Renderable hit) override;
    VR::MeasurementData saveCurrentMeasurement() override;
    void onObjectClicked(const String& uuid) override;
    void takeScreenshot(const std::vector<unsigned char>& pixels, int width, int height,
                        const Mat4d<float>& camera) override;
    void setVRDeviceType(VRDeviceType type) override { m_deviceType = type; }
    bool getNewFlyToPoint(Vec3f& point, float& value, Vec3f& vector) override;
    void setCameraMatrixWorldSpace(const Mat4d<float>& camera) override;
    void setWalkMode(bool walk) override { m_walkMode = walk; }
    bool getWalkMode() override { return m_walkMode; }
    void setPointSize(int size) override;
    int getPointSize() override { return m_pointSize; }
    std::string getLengthUnit() override;
    std::string convertToUserLength(float length) override;
    bool areBothPointsRefined() const override { return m_refinedPointCount == 2; }
    void resetPointRefinement() override;
    void setMeshesVisibility(bool visible) override { m_meshesVisible = visible; }
    bool getMeshesVisibility() override { return m_meshesVisible; }
    bool loadMeshFromFile(const String& path, std::vector<float>& positions, std::vector<unsigned char>& colors,
                          std::vector<unsigned int>& indices) override;

    /// Adds the mesh's vertices, moved by `transform`, its colours (a default one where it has none) and its
    /// indices behind those of `merged`.
    static void appendToMergedMesh(const VR::Mesh& mesh, const Mat4d<float>& transform, VR::Mesh& merged);

    // For tests and the host.

    /// The position that the last accepted camera update reported.
    Vec3f getVRCameraPosition() const;
    size_t getPolygonTreeCount() const { return m_polygonTrees.size(); }
    /// What the panel's renderer calls with each new picture: rows from the top, 4 bytes a pixel. Any thread.
    void paintPanel(const unsigned char* pixels, int width, int height);
    /// Waits until the panel has painted what the events so far changed. Render-loop thread.
    void waitUntilPanelIdle();

private:
    struct LoopSettings {
        int flag = 0;
        Vec3f topColor, bottomColor;
        std::string text;
    };

    void runRenderLoopTask(SmartPtr<OglViewer> view, std::shared_ptr<std::promise<std::unique_ptr<Yx::IError>>> result,
                           const LoopSettings& settings);
    void activateHTML();
    std::vector<VR::AnnotationData> filterAnnotations(const Yx::ObjectList& objects);
    std::vector<VR::MeasurementData> filterMeasurements(const Yx::ObjectList& objects);
    void refineMeasurement(const Vec3f& point, float radius, VR::Renderable hit, int index);
    /// Counts the point, and keeps it when there is one.
    void storeRefinedPoint(int measurement, int index, const std::optional<Vec3d<double>>& point);
    /// The nearest point of the meshes; none without a mesh near enough to find one.
    static std::optional<Vec3d<double>> refinedOnMeshes(const Vec3f& point,
                                                        const std::vector<SmartPtr<PolygonTree>>& trees);
    /// A point of measurement `measurement` that is not refined makes the headset give that measurement up; the user
    /// hears why, unless the headset has gone on to the next one meanwhile and was told then.
    void giveUpPoint(int measurement, const String& why);
    static String givenUpBecause(const String& why);
    /// Tells the user that a measurement is given up, and why.
    static void informOfGivingUp(const String& why);
    /// Sends a JSON value to the host.
    static void sendToHost(const String& name, const Json::Value& payload);

    /// One database whose points the headset sees. A scan's own database follows the scan, so its search takes
    /// poses in global coordinates; the project point cloud's takes them in the model's.
    struct PointCloudSearch {
        std::unique_ptr<PC2PointSearch> search;
        bool posesInGlobal = false;
    };
    /// The project point cloud, then each scan outside it that the view shows, as they are at activation.
    void createPointSearches(const SmartPtr<Yx::ModelContext>& context,
                             const SmartPtr<Yx::ScanPointOctDataBase>& project,
                             const std::vector<SmartPtr<Yx::PtSetObject>>& scans, const _3Root& sceneRoot);

    std::unique_ptr<Yx::OffscreenHTML> m_panel;
    std::vector<PointCloudSearch> m_pointSearches;
    Yx::Base3dViewer* m_viewer = nullptr;
    std::packaged_task<void()> m_renderLoopTask;
    std::future<void> m_renderLoopDone;

    mutable std::mutex m_panelImageLock;
    int m_panelWidth = 1, m_panelHeight = 1;
    std::vector<unsigned char> m_panelImage;
    bool m_newPanelImage = false;

    /// Between `deactivate` closing the manager and the render loop destroying it.
    std::mutex m_managerLock;
    std::unique_ptr<VR::VRManager> m_manager;
    OnClosed m_onClosed;
    std::atomic<VRDeviceType> m_deviceType = Vive;

    std::atomic<bool> m_flyToPending = false;
    std::mutex m_flyToLock; ///< Over the request and the raising and clearing of its flag.
    Vec3f m_flyToPoint;
    float m_flyToValue = 0;
    Vec3f m_flyToVector;

    std::atomic<bool> m_walkMode = false;
    std::atomic<int> m_pointSize = 1;
    bool m_projectPointCloud = true;

    float m_cameraUpdateInterval = 0.5f;
    int64_t m_lastCameraMessageTime;
    SmartPtr<Yx::RootObject> m_modelRoot;
    Yx::LengthConverterOnUsage m_lengthConverter;
    mutable std::mutex m_cameraLock;
    Vec3f m_vrCameraPosition;
    std::atomic<bool> m_meshesVisible = true;

    /// Over the refined points, the count and the measurement's number.
    std::mutex m_refinedPointsLock;
    std::vector<Vec3d<double>> m_refinedPoints = std::vector<Vec3d<double>>(2);
    std::atomic<int> m_refinedPointCount = 0;
    /// Each reset begins another measurement.
    std::atomic<int> m_measurement = 0;
    /// Whether a point of this measurement was taken, and whether it came to an end that the user knows of: saved,
    /// or given up with its reason. A reset of one taken and not ended gives it up for the headset's impatience.
    bool m_measurementBegun = false, m_measurementEnded = false;
    std::vector<SmartPtr<PolygonTree>> m_polygonTrees;

    /// Refinements that run on threads of their own; `deactivate` waits for them.
    std::mutex m_refinementLock;
    std::condition_variable m_refinementDone;
    int m_runningRefinements = 0;
};

} // namespace Yx3d
