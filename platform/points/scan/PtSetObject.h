#pragma once

#include "base/Result.h"
#include "model/Transform.h"
#include "points/scan/PointSet.h"

namespace Yx {

class PhotoCamera;
class PtSelectionFormula;
class ScanPointOctDataBase;

/// The numbers are stored in model files.
enum class OctreeKind {
    Chunked = 0,        ///< Cached on disk and loaded as the views need it, with solid leaves.
    ChunkedPoints = 1,  ///< The same, with every point drawn by itself.
    Legacy = 2,         ///< In memory, each leaf's points grouped by scan.
    LegacyShuffled = 3, ///< In memory, the scans mixed.
    None = 4,           ///< The grids alone, loaded, for their own nodes to draw.
};

/// A group of scans that moves as one.
class PtSetFolder : public Transform {
    KW_CLASS(PtSetFolder, Transform)
public:
    /// Whether a view that opens on the model shows the folder: as the user last showed or hid it in a 3D view.
    static constexpr AttrDefinition<bool> Visible{29, "Visible", true};
    YX_ATTRIBUTES(Visible)

    PtSetFolder() { setManipulatorSupportFlgs(ManipulatorSupport::Move | ManipulatorSupport::Rotate); }

protected:
    const AttrDefinition<bool>* visibilitySwitch() const override { return &Visible; }
};

/// A scan, a photo or an unordered cloud in the model; its transformation is the scanner's pose. The points are not
/// saved with the model: the attributes say where they come from. Made by the functions of ScanImport.h. Any thread.
///
/// It has two forms of its points, each optional: an octree, its own or the project's, and the grid, which is in memory
/// only between `load` and `unload`. It carries out Message::Load and Message::Unload in its action attribute, and
/// sends Message::Loaded, Message::Unload (before the points go), Message::PhotosReleased and Message::PointsChanged.
class PtSetObject : public Transform {
    KW_CLASS(PtSetObject, Transform)
public:
    enum SourceType : int { NoSource, PtxFile, PlyFile, PhotoFile, SampleSite };

    static constexpr AttrDefinition<int> Source{10, "Source", NoSource};
    static constexpr AttrDefinition<String> SourceFile{11, "SourceFile"};
    /// Which scan of the file, or which station of the site.
    static constexpr AttrDefinition<int> SourceIndex{12, "SourceIndex"};
    /// What is taken off a cloud's coordinates, to keep them small.
    static constexpr AttrDefinition<Vec3d<double>> SourceOrigin{13, "SourceOrigin"};
    static constexpr AttrDefinition<double> SitePoints{14, "SitePoints"};
    static constexpr AttrDefinition<int> SiteStations{15, "SiteStations"};
    /// An OctreeKind.
    static constexpr AttrDefinition<int> Octree{16, "Octree"};
    /// From the project point cloud's frame to this scan's.
    static constexpr AttrDefinition<Mat4d<double>> ProjectPlacement{17, "ProjectPlacement"};
    static constexpr AttrDefinition<bool> Loaded{18, "Loaded"};
    /// These two are written whenever that database is set.
    static constexpr AttrDefinition<bool> HasOwnDataBase{20, "HasOwnDataBase"};
    static constexpr AttrDefinition<bool> HasProjectDataBase{26, "HasProjectDataBase"};
    /// The gains of the white balance, one for each of red, green and blue; 1 each for the colours as scanned.
    static constexpr AttrDefinition<Vec3f> WhiteBalance{27, "WhiteBalance", {1, 1, 1}};
    /// Whether the tools that mark objects in the scan save them beside its file by themselves.
    static constexpr AttrDefinition<bool> AutoSaveObjects{28, "AutoSaveObjects", true};
    /// Whether a view that opens on the model shows the scan: as the user last showed or hid it in a 3D view.
    static constexpr AttrDefinition<bool> Visible{29, "Visible", true};
    YX_ATTRIBUTES(Source, SourceFile, SourceIndex, SourceOrigin, SitePoints, SiteStations, Octree, ProjectPlacement,
                  Loaded, HasOwnDataBase, HasProjectDataBase, WhiteBalance, AutoSaveObjects, Visible)

    static constexpr FieldDefinition<PhotoCamera> Camera{0, "Camera"};
    YX_FIELDS(Camera)

    PtSetObject();
    ~PtSetObject() override;
    void init(CreateType type, const AttrContainer* source) override;
    /// Opens the source again. When that fails the model is told, and the scan stays without points.
    void initRead() override;
    /// With the deleted points of its databases; those of the project's with its first scan only.
    Result writeTo(ModelOutFormat& out) const override;
    Result readRecord(ModelInFormat& in, std::string_view keyword) override;

    /// There whether loaded or not; null only when the source could not be opened.
    SmartPtr<PointSet> getPointSet() const;
    SmartPtr<ScanDataInterf> getScanDataInterf() const { return getPointSet(); }
    /// For a scan that no view shows yet.
    void setPointSet(SmartPtr<PointSet> points);

    bool isLoaded() const;
    /// The scan is being shown now; the one shown the longest time ago is unloaded first.
    void markShown() { m_lastShown = ++shownCount(); }
    uint64_t getLastShown() const { return m_lastShown; }
    /// Whether `load` has a grid to read.
    bool canReadGrid() const;
    /// Reads the grid on the calling thread, which should hold no lock. A failure is also told to the model's root.
    Result load();
    /// The same, unloading other scans of the model, one by one, while memory is short.
    Result loadMakingRoom();
    void unload() { request(Message::Unload); }

    /// Unordered points, which have no grid to load.
    bool isPointCloud() const { return get(Source) == PlyFile; }
    // White balancing

    enum class WhiteBalanceStatus : int { None = 0, Busy = 1, Done = 2 };
    /// The gains that turn `reference`, the mean colour of a patch that should be grey, into a grey of its own
    /// brightness; 1 each for a channel that is black.
    static Vec3f whiteBalanceGains(const Vec3f& reference);
    /// The grid's colours get the gains, also when it is loaded again, and so do those that the point loader reads
    /// from the scan's own chunked octree. The model file keeps them. Sends Message::PointsChanged.
    void setWhiteBalance(const Vec3f& gains);
    /// Back to the colours as scanned.
    void revertWhiteBalance();
    WhiteBalanceStatus getWhiteBalanceStatus() const { return m_whiteBalance; }
    /// While a tool computes the gains.
    void setWhiteBalanceBusy() { m_whiteBalance = WhiteBalanceStatus::Busy; }
    /// Whether the colours that a 3D view shows of the scan cannot take its white balance: they come from a project
    /// cloud, which cannot tell its scans apart, or from an octree that is kept in memory as it was built.
    bool refusesWhiteBalancingIn3d() const;

    /// Where Message::SaveObjects puts the scan's objects: a model file beside its source file, which it never
    /// touches; beside the file itself where the source is reached through a link. Empty for a scan without a file of
    /// its own, such as a station of the site.
    std::filesystem::path getObjectsFile() const;
    /// Writes the objects below the scan into that file, and those of the other stations of its file in the model
    /// that changed since they were last read or written there, or that the file knows nothing of. The file keeps
    /// what it holds of every other station, and whatever else another program put into it. Reports why it cannot,
    /// and then leaves the file as it is, also when it holds something other than the objects of a scan.
    Result saveObjects();
    /// The same for every scan file whose stations in the model under `root` changed since: what a save of the
    /// model does, so that opening the scan file again shows what the user last saved.
    static Result saveChangedObjects(const RootObject& root);
    /// Gives the stations of one scan file, just imported, the objects that were saved beside it; reports a file
    /// that cannot be read as such, and the stations open without them.
    static Result readObjectsBeside(const MutableObjectList<PtSetObject>& stations);
    /// Something below the scan changed, which its objects file does not know of yet.
    void markModifiedBelow() override;
    /// Whether markings are saved by themselves: AutoSaveObjects is on and there is a file to save them beside.
    bool isAutoSaveObjects() const { return get(AutoSaveObjects) && !getObjectsFile().empty(); }

    /// Whether the scan comes from the site's own scanner, whose scans carry a preview.
    bool isVelmoScan() const { return get(Source) == SampleSite; }
    /// The points were not swept from the origin, so there is no scanner to show there.
    bool isSFMScan() const { return isPointCloud(); }
    /// Names the scan within the project's database.
    unsigned getScanId() const { return unsigned(get(SourceIndex)); }

    SmartPtr<ScanPointOctDataBase> getOwnDataBase() const;
    /// The model's point cloud, if this scan went into it.
    SmartPtr<ScanPointOctDataBase> getProjectDataBase() const;
    /// A station whose points went into the project's cloud is placed with the cloud as a whole: a new place of the
    /// station alone would move the cloud and every other station with it.
    bool isPlacedWithProjectCloud() const;
    /// Why such a station keeps its place, after the name of what was to change and a colon.
    static constexpr const char* PlacedWithProjectCloud =
        "a station of a project cloud shares its points with the other stations and is placed only with them, by "
        "their folder.";
    /// Its own, else the project's.
    SmartPtr<ScanPointOctDataBase> getDataBase() const;
    /// What Base3dViewer::showsAsPointCloud will as a rule answer.
    bool hasDataBase() const;
    void setOwnDataBase(SmartPtr<ScanPointOctDataBase> dataBase);
    void setProjectDataBase(SmartPtr<ScanPointOctDataBase> dataBase);

    /// Deletes the points of these cells of the loaded grid, for good: in the grid, also when it is loaded again, and
    /// in the scan's databases. Sends Message::PointsChanged. Returns how many points went.
    size_t deleteGridCells(std::span<const CellRun> cells);
    size_t deleteGridCells(std::span<const Vec2i> cells);
    /// A loaded grid reads its points again and leaves out those that its databases hide.
    void followDeletions();
    /// Whether a point of the scan's source, given by its cell and its position in the scan's frame, has been deleted
    /// since: in the grid or in the scan's databases. Null when none has. For those who read the source instead of the
    /// grid; the answer may be asked on several threads at once.
    std::function<bool(size_t cell, const Vec3f& position)> getDeletedSourcePoints() const;

    /// Balances the scan with the mean colour, as scanned, of its cells that the formula selects as the reference.
    /// 0 on success; Result::Missing without a grid or without coloured cells in the selection, which leaves the
    /// balance as it was. A grid that is not loaded is loaded first on a thread of its own, unloading other scans
    /// where memory is short: then 0 says only that the balance has started, and the status tells when it is over
    /// and `whiteBalanceFoundReference` how it went. On any thread without a lock.
    int manualWhiteBalancingFromSelection(const SmartPtr<PtSelectionFormula>& formula);
    /// Whether the latest balance from a selection found coloured cells in it.
    bool whiteBalanceFoundReference() const { return m_whiteBalanceFound; }
    /// A WhiteBalanceStatus.
    int getScanPointCloudWhiteBalancingStatus() const { return int(getWhiteBalanceStatus()); }
    void revertScanPointCloudWhiteBalancing() { revertWhiteBalance(); }

protected:
    const AttrDefinition<bool>* visibilitySwitch() const override { return &Visible; }

private:
    friend class ScanOpener;
    friend class RootObject;
    class Agent;
    class ObjectsFile;

    /// Writes the stations of one objects file that the rules of `saveObjects` choose; `asking` is always among them.
    static Result writeObjectsBeside(const std::filesystem::path& file, const MutableObjectList<PtSetObject>& stations,
                                     const PtSetObject* asking);

    void loadOrThrow();
    void dropPoints();
    /// Deletes again what the model file says was deleted, or reports why it cannot.
    void applySavedDeletions();
    /// Gives the grid and the own octree the gains of the attribute.
    void applyWhiteBalance();
    int balanceFromSelection(const SmartPtr<PtSelectionFormula>& formula, WhiteBalanceStatus before);
    void restoreWhiteBalance(WhiteBalanceStatus before);
    void hideDeletedCells();
    void followCamera();
    void takePartsFrom(const PtSetObject& original);

    static std::atomic<uint64_t>& shownCount()
    {
        static std::atomic<uint64_t> count = 0;
        return count;
    }

    const SmartPtr<Observer> m_agent;
    std::atomic<uint64_t> m_lastShown = 0;
    /// When what is below the scan last changed, counted over all scans; 0 while it is as its objects file last had
    /// it: as read from there, written there, or as a model file gave it, which says nothing of that file.
    std::atomic<uint64_t> m_objectsChanged = 0;
    std::atomic<WhiteBalanceStatus> m_whiteBalance = WhiteBalanceStatus::None;
    std::atomic<bool> m_whiteBalanceFound = false;
    bool m_opened = false; ///< By the thread that reads the model file.
    std::mutex m_loadingLock;
    mutable SpinLock m_partsLock;
    SmartPtr<PointSet> m_points;
    SmartPtr<ScanPointOctDataBase> m_ownDataBase, m_projectDataBase;
    struct SavedDeletions;
    std::shared_ptr<SavedDeletions> m_savedDeletions; ///< As read, until the databases are open.
};

} // namespace Yx
