#pragma once

#include "base/BaseNode.h"
#include "base/Locks.h"
#include "model/Names.h"

#include <set>
#include <vector>

namespace Yx {

/// A model's layers. The id of a standard layer is the number of its ObjName. Any thread.
class LayerManager {
public:
    static constexpr int FirstCustomId = 1000;

    /// NoLayer (-1) for an unknown name.
    int getID(const String& name) const;
    int getID(ObjName standardLayer) const { return static_cast<int>(standardLayer); }
    /// The id of the layer with that name, which is added if need be.
    int addLayer(const String& name);
    /// The added layers, in the order of their ids.
    std::vector<String> getCustomLayers() const;
    /// The name under which a layer is shown and found; empty for an unknown id.
    String getName(int id) const;
    /// Every layer that objects can be put on: the standard ones in the order of their ids, then the added ones.
    std::vector<int> getLayerIds() const;
    /// Where new objects go; NoLayer until one is chosen.
    int getActiveLayer() const;
    /// False, and nothing changes, for an unknown id.
    bool setActiveLayer(int id);

private:
    mutable std::mutex m_mutex;
    std::vector<String> m_customLayers;
    int m_activeLayer = -1; ///< NoLayer until chosen; under m_mutex.
};

/// What one view shows. Any thread; the view learns of a change when it is told to update its scene.
class VisibilityManager : public BaseNode {
    KW_CLASS(VisibilityManager, BaseNode)
public:
    /// The kind of view that a manager is made for; the numbers are stored.
    enum ManagerType : int { Spatial = 1, Planar = 3 };

    VisibilityManager() = default;
    explicit VisibilityManager(ManagerType type) : m_type(type) {}

    SmartPtr<VisibilityManager> duplicate() const;
    ManagerType getManagerType() const { return m_type; }

    /// Layers are visible, and the names of their objects are not, until somebody says otherwise.
    bool getVisibility(int layer) const;
    void setVisibility(int layer, bool visible);
    bool getNameVisibility(int layer) const;
    void setNameVisibility(int layer, bool visible);

    // The pass switches. The render thread flips them from pass to pass.
    bool renderOpaqueGeometry() const { return is(OpaqueGeometry); }
    void setOpaqueGeometryVisible(bool on) { turn(OpaqueGeometry, on); }
    bool renderLateOpaqueGeometry() const { return is(LateOpaqueGeometry); }
    void setLateOpaqueGeometryVisible(bool on) { turn(LateOpaqueGeometry, on); }
    bool renderTransparentGeometry() const { return is(TransparentGeometry); }
    void setTransparentGeometryVisible(bool on) { turn(TransparentGeometry, on); }
    bool renderTransparentDepth() const { return is(TransparentDepth); }
    void setTransparentGeometryVisible_depthPass(bool on) { turn(TransparentDepth, on); }
    bool renderScanPoints() const { return is(ScanPoints); }
    void setScanPointsVisible(bool on) { turn(ScanPoints, on); }

    // The content switches.
    bool modelsVisible() const { return is(ModelsShown); }
    void setModelsVisible(bool on) { turn(ModelsShown, on); }
    bool referencesVisible() const { return is(References); }
    void setReferencesVisible(bool on) { turn(References, on); }
    bool positionsVisible() const { return is(Positions); }
    void setPositionsVisible(bool on) { turn(Positions, on); }
    bool renderCameras() const { return is(Cameras); }
    void setCamerasVisible(bool on) { turn(Cameras, on); }
    /// Objects that belong to a scan; with `whenLoaded`, only while that scan is loaded.
    bool scanObjects() const { return is(ScanObjects); }
    void setScanObjects(bool on) { turn(ScanObjects, on); }
    bool whenLoaded() const { return is(WhenLoaded); }
    void setWhenLoaded(bool on) { turn(WhenLoaded, on); }
    bool octreeCellBoxesVisible() const { return is(OctreeCellBoxes); }
    void setOctreeCellBoxesVisible(bool on) { turn(OctreeCellBoxes, on); }

    // The camera's near and far distances, and how far away documentation objects still show.
    double getMinDist() const { return m_minDist; }
    void setMinDist(double distance) { m_minDist = distance; }
    double getMaxDist() const { return m_maxDist; }
    void setMaxDist(double distance) { m_maxDist = distance; }
    double getDocObjectMaxDist() const { return m_docObjectMaxDist; }
    void setDocObjectMaxDist(double distance) { m_docObjectMaxDist = distance; }

private:
    enum Switch : unsigned {
        OpaqueGeometry = 1 << 0,
        LateOpaqueGeometry = 1 << 1,
        TransparentGeometry = 1 << 2,
        TransparentDepth = 1 << 3,
        ScanPoints = 1 << 4,
        ModelsShown = 1 << 5,
        References = 1 << 6,
        Positions = 1 << 7,
        Cameras = 1 << 8,
        ScanObjects = 1 << 9,
        WhenLoaded = 1 << 10,
        OctreeCellBoxes = 1 << 11,
    };

    bool is(Switch bit) const { return m_switches & bit; }
    void turn(Switch bit, bool on) { on ? m_switches.fetch_or(bit) : m_switches.fetch_and(~bit); }

    std::atomic<unsigned> m_switches = OpaqueGeometry | LateOpaqueGeometry | TransparentGeometry | ScanPoints |
                                       ModelsShown | References | Positions | ScanObjects;
    ManagerType m_type = Spatial;
    std::atomic<double> m_minDist = 0.2, m_maxDist = 300, m_docObjectMaxDist = 300;
    mutable SpinLock m_layerLock;
    std::set<int> m_hiddenLayers, m_namedLayers;
};

} // namespace Yx
