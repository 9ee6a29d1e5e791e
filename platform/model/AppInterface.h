#pragma once

#include "model/AttrContainer.h"
#include "model/CorrSplitview.h"
#include "model/ExportSettings.h"

namespace Yx {

class BaseViewer;
class Exception;
class Object;
class PtSelectionFormula;
class SelectionEntry;
class SpatialPointsInput;

/// How a new selection of scan points meets the current one.
enum class SelectionMode : int { New = 0, Add = 1, Remove = 2, Intersect = 3, Replace = 4 };

class GeneralSettings : public AttrContainer {
    KW_CLASS(GeneralSettings, AttrContainer)
public:
    static constexpr AttrDefinition<double> LevelOfDetail{9, "LevelOfDetail", 1.0};
    static constexpr AttrDefinition<bool> LevelOfDetailEnabled{11, "LevelOfDetailEnabled", true};
    /// Each a LengthUnit: the one that lengths are shown in, and the one for those that are below 1 in that.
    static constexpr AttrDefinition<int> MainLengthUnit{12, "LengthUnit", 0};
    static constexpr AttrDefinition<int> SmallLengthUnit{13, "SmallLengthUnit", 2};
    /// An AngleUnit.
    static constexpr AttrDefinition<int> AngleUnit{14, "AngleUnit", 0};
    YX_ATTRIBUTES(LevelOfDetail, LevelOfDetailEnabled, MainLengthUnit, SmallLengthUnit, AngleUnit)
};

class NavigationSettings : public AttrContainer {
    KW_CLASS(NavigationSettings, AttrContainer)
public:
    /// When the centre of orbits moves to the surface in the middle of the view.
    enum Recentering : int { WhileMoving = 0, BetweenGestures = 1, SetByHand = 2 };
    enum PointDisplay : int { AlwaysShown = 0, ShownWhileNavigating = 1, NeverShown = 2 };
    /// What a drag does that starts inside the navigation circle; outside it does the other.
    enum Circle : int { FlyInside = 0, ExamineInside = 1, AlwaysExamine = 2 };
    enum Roll : int { RollZoneOff = 0, RollZoneOn = 1 };

    /// Orbits keep the horizon level.
    static constexpr AttrDefinition<bool> SimpleExamine{1, "SimpleExamine", true};
    static constexpr AttrDefinition<bool> WheelForwardZoomsIn{2, "WheelForwardZoomsIn", true};
    /// The wheel moves towards the cursor, and changes the field of view with Shift; or the other way round.
    static constexpr AttrDefinition<bool> ZoomToCursor{3, "ZoomToCursor", true};
    /// A held key takes twenty steps a second.
    static constexpr AttrDefinition<double> WalkStep{4, "WalkStep", 0.15};
    /// With Shift, sideways moves are that much faster, and steps are longer by a third of it.
    static constexpr AttrDefinition<double> SpeedFactor{5, "SpeedFactor", 9.0};
    static constexpr AttrDefinition<int> RotationCenterMode{6, "RotationCenterMode", BetweenGestures};
    static constexpr AttrDefinition<bool> RecenterOnlyWithoutSelection{7, "RecenterOnlyWithoutSelection"};
    static constexpr AttrDefinition<int> RotationPointDisplay{8, "RotationPointDisplay", ShownWhileNavigating};
    static constexpr AttrDefinition<int> CircleMode{10, "CircleMode", AlwaysExamine};
    /// Whether a drag that starts on the circle's rim rolls the view.
    static constexpr AttrDefinition<int> RollZone{11, "RollZone", RollZoneOff};
    YX_ATTRIBUTES(SimpleExamine, WheelForwardZoomsIn, ZoomToCursor, WalkStep, SpeedFactor, RotationCenterMode,
                  RecenterOnlyWithoutSelection, RotationPointDisplay, CircleMode, RollZone)
};

class Mouse3dSettings : public AttrContainer {
    KW_CLASS(Mouse3dSettings, AttrContainer)
public:
    static constexpr AttrDefinition<bool> InvertAxes{3, "InvertAxes"};
    static constexpr AttrDefinition<bool> InvertAxesInLockedViews{4, "InvertAxesInLockedViews"};
    YX_ATTRIBUTES(InvertAxes, InvertAxesInLockedViews)
};

/// Settings of the chunked point clouds.
class PC2Settings : public AttrContainer {
    KW_CLASS(PC2Settings, AttrContainer)
public:
    /// When a single cloud is drawn at a lower resolution: 0 never, 1 always, 2 while the camera moves.
    static constexpr AttrDefinition<int> ScalingMode{6, "ScalingMode", 2};
    static constexpr AttrDefinition<bool> RenderStackDebugging{7, "RenderStackDebugging"};
    YX_ATTRIBUTES(ScalingMode, RenderStackDebugging)
};

/// How mesh files are imported.
class MeshImportSettings : public AttrContainer {
    KW_CLASS(MeshImportSettings, AttrContainer)
public:
    /// Which of a file's axes points up.
    enum UpAxis : int { ZUp = 0, YUp = 1 };

    static constexpr AttrDefinition<bool> SuppressDialog{1, "SuppressDialog"};
    /// Calls off the remaining files of a series.
    static constexpr AttrDefinition<bool> Cancel{2, "Cancel"};
    static constexpr AttrDefinition<int> Orientation{3, "Orientation", YUp};
    /// The LengthUnit of a file's numbers.
    static constexpr AttrDefinition<int> Unit{4, "LengthUnit"};
    static constexpr AttrDefinition<bool> MergeMeshes{5, "MergeMeshes"};
    YX_ATTRIBUTES(SuppressDialog, Cancel, Orientation, Unit, MergeMeshes)
};

/// The application: its settings, and the ways in which a library reaches its user. This class is a complete one
/// without a user; a host overrides the hooks, which are called on any thread. Settings are read without a lock.
class AppInterface : public AttrContainer {
    KW_CLASS(AppInterface, AttrContainer)
public:
    /// The range of distances that the views show, nearest first.
    static constexpr AttrDefinition<double> DistanceRangeNear{113, "DistanceRangeNear", 0.1};
    static constexpr AttrDefinition<double> DistanceRangeFar{114, "DistanceRangeFar", 1000.0};
    /// Touched whenever the current 2D selection of scan points changes.
    static constexpr AttrDefinition<int> Selection2dChanged{116, "Selection2dChanged"};
    /// The name of the object identified last, from which the next one's name follows.
    static constexpr AttrDefinition<String> LastIdentifiedObject{140, "LastIdentifiedObject"};
    /// The class name of the objects that identification fits: "Sphere", "Plane" or "Point"; empty for spheres.
    static constexpr AttrDefinition<String> IdentifiedObjectType{141, "IdentifiedObjectType"};
    static constexpr AttrDefinition<Vec2i> PhotoTextureSize{144, "PhotoTextureSize", {2048, 2048}};
    static constexpr AttrDefinition<Vec2i> PhotoSubdivisionLevels{145, "PhotoSubdivisionLevels", {2, 6}};
    static constexpr AttrDefinition<int> PhotoSubdivisionTolerance{146, "PhotoSubdivisionTolerance", 2};
    static constexpr AttrDefinition<double> PhotoOffset{147, "PhotoOffset"};
    /// The step that the transformation page moves by, as the position of its choice.
    static constexpr AttrDefinition<int> PositionIncrement{109, "PositionIncrement"};
    /// For a restricted installation: no stereo, no General and Scan Points pages in the view's properties, and the
    /// effect switches that the View page sets are not stored.
    static constexpr AttrDefinition<bool> ViewSettingsLocked{163, "ViewSettingsLocked"};
    static constexpr AttrDefinition<bool> DebugLog{168, "DebugLog"};
    static constexpr AttrDefinition<Vec3f> BackgroundTopColor{196, "BackgroundTopColor", {0.10f, 0.12f, 0.16f}};
    static constexpr AttrDefinition<Vec3f> BackgroundBottomColor{197, "BackgroundBottomColor", {0.30f, 0.34f, 0.40f}};
    static constexpr AttrDefinition<int> EffectsAllowed{208, "EffectsAllowed", 1};
    static constexpr AttrDefinition<bool> GapFilling{209, "GapFilling"};
    static constexpr AttrDefinition<bool> FrustumCulling{210, "FrustumCulling", true};
    static constexpr AttrDefinition<bool> BackFaceCulling{211, "BackFaceCulling"};
    static constexpr AttrDefinition<String> GraphicsVendor{212, "GraphicsVendor"};
    static constexpr AttrDefinition<bool> IncrementalRendering{230, "IncrementalRendering", true};
    static constexpr AttrDefinition<int> PointBudget{231, "PointBudget", 2'000'000};
    static constexpr AttrDefinition<int> MinPointsPerFrame{232, "MinPointsPerFrame", 200'000};
    static constexpr AttrDefinition<double> PointSize{233, "PointSize", 2.0};
    static constexpr AttrDefinition<double> PhysicalPointSize{234, "PhysicalPointSize", 0.001};
    static constexpr AttrDefinition<int> PointSizeMode{235, "PointSizeMode", 2};
    static constexpr AttrDefinition<double> GapFillPointSize{236, "GapFillPointSize", 0.1};
    /// Bit 1 forbids textures whose sides are not powers of two, bit 2 forbids framebuffers.
    static constexpr AttrDefinition<int> CapabilityMask{239, "CapabilityMask"};
    static constexpr AttrDefinition<int> LeafPointBudget{240, "LeafPointBudget", -1};
    static constexpr AttrDefinition<int> LeafPointThreshold{241, "LeafPointThreshold", -1};
    static constexpr AttrDefinition<bool> GlobalClipping{250, "GlobalClipping", true};
    static constexpr AttrDefinition<bool> ManipulationFeedback{252, "ManipulationFeedback"};
    static constexpr AttrDefinition<int> SuperSamplingLevel{257, "SuperSamplingLevel"};
    static constexpr AttrDefinition<int> ClearView{264, "ClearView"};
    /// After each object that identification marks, its fit's properties open, and the scans whose markings are
    /// saved by themselves are saved a while later. Off where the application does not turn it on.
    static constexpr AttrDefinition<bool> AutoSaveMarkings{266, "AutoSaveMarkings", false};
    static constexpr AttrDefinition<bool> EnvironmentBackground{268, "EnvironmentBackground"};
    static constexpr AttrDefinition<String> EnvironmentMapFile{269, "EnvironmentMapFile"};
    static constexpr AttrDefinition<bool> StereoMode{271, "StereoMode"};
    static constexpr AttrDefinition<double> StereoEyeSeparation{272, "StereoEyeSeparation", 0.1};
    static constexpr AttrDefinition<int> Subsampling{278, "Subsampling", 1};
    static constexpr AttrDefinition<double> ClearViewFactor{279, "ClearViewFactor", 1.0};
    YX_ATTRIBUTES(DistanceRangeNear, DistanceRangeFar, Selection2dChanged, LastIdentifiedObject, IdentifiedObjectType,
                  PhotoTextureSize, PhotoSubdivisionLevels, PhotoSubdivisionTolerance, PhotoOffset, ViewSettingsLocked,
                  DebugLog, BackgroundTopColor, BackgroundBottomColor, EffectsAllowed, GapFilling, FrustumCulling,
                  BackFaceCulling, GraphicsVendor, IncrementalRendering, PointBudget, MinPointsPerFrame, PointSize,
                  PhysicalPointSize, PointSizeMode, GapFillPointSize, CapabilityMask, LeafPointBudget,
                  LeafPointThreshold, GlobalClipping, ManipulationFeedback, SuperSamplingLevel, ClearView,
                  AutoSaveMarkings, EnvironmentBackground, EnvironmentMapFile, StereoMode, StereoEyeSeparation,
                  Subsampling, ClearViewFactor, PositionIncrement)

    static constexpr FieldDefinition<GeneralSettings> General{0, "General"};
    static constexpr FieldDefinition<NavigationSettings> Navigation{5, "Navigation"};
    static constexpr FieldDefinition<Mouse3dSettings> Mouse3d{6, "Mouse3d"};
    static constexpr FieldDefinition<PC2Settings> PC2{7, "PC2"};
    static constexpr FieldDefinition<MeshImportSettings> MeshImport{8, "MeshImport"};
    YX_FIELDS(General, Navigation, Mouse3d, PC2, MeshImport)

    void init(CreateType type, const AttrContainer* source) override;

    GeneralSettings& general() const { return *field(General); }
    NavigationSettings& navigation() const { return *field(Navigation); }
    Mouse3dSettings& mouse3d() const { return *field(Mouse3d); }
    PC2Settings& pc2() const { return *field(PC2); }
    MeshImportSettings& meshImport() const { return *field(MeshImport); }

    enum class AppType { Batch = 0, Desktop = 1 };
    virtual AppType getAppType() const { return AppType::Batch; }
    /// What the program calls itself; some features follow it.
    virtual String getApplicationName() const { return "Yx3d"; }
    virtual bool acceptsNewerFiles() const { return false; }

    /// These two return at once.
    virtual void reportException(const Exception&) {}
    virtual void informUser(const String& text);
    /// A yes-or-no question. Without a user the answer is no.
    virtual bool askUser(const String&) { return false; }

    /// Shows a short text about what the user is doing, in the status bar.
    virtual void showStatusText(const String&) {}
    /// The same for a text that the tool of `teller` says, which belongs to that tool whichever view has the input
    /// meanwhile, as a quick view's tool chosen from the main window's menu does.
    virtual void showStatusTextOf(const BaseViewer& teller, const String& text)
    {
        (void)teller;
        showStatusText(text);
    }
    /// The viewer has another current handler: a tool has started or ended. UI thread.
    virtual void eventHandlerChanged(BaseViewer&) {}
    /// Tells the user with a sound that a key or a click had no effect.
    virtual void beep() {}
    /// Opens a document or an address with the program that the desktop chooses for it, in `directory` if that is
    /// not empty. Returns what went wrong; empty on success.
    virtual String openLink(const String& link, const String& directory);

    /// The views that compare a scan with its reference; there is always one, which may list no views.
    const SmartPtr<CorrSplitviewManager>& getCorrespondenceSplitviewManager() const { return m_splitview; }

    /// Long work reports here; see ProgressBar. A fraction of 1 ends the task.
    virtual void showProgress(const String& /*task*/, double /*fraction*/) {}
    virtual bool isCancelRequested() const { return false; }

    /// Handles pending events once, without waiting. UI thread.
    virtual void processMessages();

    virtual void set3dAvailable(bool) {}
    /// A view's effects, point size or camera kind have changed.
    virtual void viewSettingsChanged() {}
    virtual void clippingBoxSelected(const String& /*name*/) {}
    virtual void clippingBoxDeselected() {}
    virtual void transformSelected(const String& /*name*/) {}
    virtual void transformDeselected() {}

    /// Has every viewer draw again.
    virtual void refreshViews();
    /// Opens a planar view of the scan's grid; null where the program has none.
    virtual SmartPtr<BaseViewer> openPlanarView(Object* /*scan*/) { return nullptr; }

    /// Whether objects may be moved, turned and scaled with handles.
    virtual bool isManipulatorSupported() const { return true; }

    /// Whether a host receives `sendMessage`. Without one a message goes nowhere.
    virtual bool hasMessageSink() const { return false; }
    /// Hands the host a message at once: its topic, its bytes and their content type ("application/json").
    virtual void sendMessage(const String& /*topic*/, const std::vector<uint8_t>& /*payload*/,
                             const String& /*contentType*/)
    {}

    /// The folder of the library's own pages, such as the headset's panel "vr.html"; empty when there are none.
    virtual String getHtmlBaseLocation() const { return {}; }

    // The current selection of scan points, which the current model's root keeps and its views show. These are
    // defined with the point selections; a host may override the two hooks, and then calls them from its own.

    SelectionMode getCurrentSelectionMode() const { return m_selectionMode; }
    void setCurrentSelectionMode(SelectionMode mode) { m_selectionMode = mode; }
    /// Combines the formula's selection with the current one, by `mode`; New and Replace replace it, and with a null
    /// formula clear it.
    virtual void applySelectionFormula(SmartPtr<PtSelectionFormula> formula, SelectionMode mode,
                                       SmartPtr<SpatialPointsInput> pointsInput);
    /// Null clears the current selection.
    virtual void setSelectionEntry(SmartPtr<SelectionEntry> entry);
    /// Combines the cells with the current 2D selection by the current mode, and touches Selection2dChanged.
    /// Cells of another scan than the current selection's replace it. False when they were not taken: without a
    /// model to keep them.
    virtual bool applySelectionEntry(SmartPtr<SelectionEntry> entry);
    /// A formula that selects every point.
    SmartPtr<PtSelectionFormula> generateAllSelectionFormula() const;

    // Exports. The two target queries are called without a lock; each fills in the file and the id of its format,
    // and returns 0 to go on. Without a user there is no target.

    virtual int getPointExportTarget(String& /*path*/, String& /*formatId*/, const PointExportOptions&) { return 1; }
    /// A file has been written.
    virtual void exportDone(const String& /*path*/) {}
    virtual const ExportSettings& getExportSettings() const { return m_exportSettings; }
    virtual const ExportObjectsSettings& getExportObjectsSettings() const { return m_exportObjectsSettings; }
    virtual int getObjectExportTarget(String& /*path*/, String& /*formatId*/) { return 1; }

    /// Before an export, on the thread that starts it.
    void setExportSettings(const ExportSettings& settings) { m_exportSettings = settings; }
    void setExportObjectsSettings(const ExportObjectsSettings& settings) { m_exportObjectsSettings = settings; }

private:
    std::atomic<SelectionMode> m_selectionMode = SelectionMode::New;
    ExportSettings m_exportSettings;
    ExportObjectsSettings m_exportObjectsSettings;
    const SmartPtr<CorrSplitviewManager> m_splitview = make<CorrSplitviewManager>();
};

/// Shows its text in the status bar of the application.
class StatusBar {
public:
    explicit StatusBar(const String& text);
};

/// The registry's application: `theApp()->get(AppInterface::GlobalClipping)`.
SmartPtr<AppInterface> theApp();

/// Tells the user with a sound that a key or a click had no effect. Silent without an application.
void MessageBeep();

/// Lets the user interface breathe during long work on the UI thread. Does nothing on any other.
void YxProcessMessages();

/// A long task, for as long as the scope lasts. The innermost one of a thread is the one that is shown.
/// A task may be cut into steps (`setNumTasks`, `nextTask`); a bar opened after `mergeToNextTask` reports within the
/// current step of the one around it instead of on its own.
class ProgressBar {
public:
    explicit ProgressBar(String task);
    ProgressBar(const ProgressBar&) = delete;
    ~ProgressBar();

    /// Of the innermost bar's current step.
    static void progress(double percent);
    static bool isOperationSkipped();
    /// Within a bar: its run has `count` steps, which `nextTask` starts. With no bar open: the next `count`
    /// outermost bars of the calling thread share the whole range, one after another; the last one ends the task.
    static void setNumTasks(int count);
    /// Starts the next step, under a new text when one is given.
    static void nextTask(const String* text);
    static void mergeToNextTask();
    /// The units that `progress` counts in; 0 for percent. Only percent are reported, so this is kept for callers.
    static void setTotalNum(int64_t units);
    static void setTextAndClearProgress(const String& text);
    /// Whether the user is offered to cancel.
    static void enableButtons(bool enable);
    static bool areButtonsEnabled();

private:
    void report(double fraction) const;

    String m_task;
    ProgressBar* m_outer;
    /// The part of the outermost bar's run that this bar fills.
    double m_start = 0, m_span = 1;
    bool m_mergeNext = false;
    int m_tasks = 1, m_taskIndex = -1;
    bool m_buttons = false;
};

} // namespace Yx
