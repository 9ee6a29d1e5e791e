/*
 * Shows and changes the general display state of one view through three copies of it: the live
 * view, the page's members and the controls. Binding a root takes a snapshot for Initial and sets
 * the depth slider; getValues goes from view to members to controls, and setValues goes the other
 * way. The background colours bypass the members and pass straight between swatch and renderer,
 * with a flag marking a new choice. Most choices are also stored as application settings, and the
 * projection is switched last, after the locks of the other writes are gone.
 */
#include "view3d/dialogs/_3Dlg3DViewProperties.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "model/BaseViewer.h"
#include "model/DlgBase.h"
#include "model/Models.h"
#include "storage/ImageIO.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/dialogs/ViewDialogs.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Compass.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace Yx3d {
namespace {

using Yx::addButton;
using Yx::addCheck;
using Yx::addEdit;
using Yx::addGroup;
using Yx::addLabel;
using Yx::addRadio;
using Yx::addSlider;
using Yx::addSwatch;

// Inverse of depthPosition: position 36 stands for a depth of 0.036.
constexpr double DepthPerStep = 0.001;

/// The slider position that shows a depth: the next step up from between two. The product is rounded to six
/// places first, so that a depth that lies on a step, such as 0.036, is not moved up by its binary error.
int depthPosition(double depth)
{
    // A depth of 0.0654 becomes 65.4 and shows as position 66, which writeView turns back into
    // 0.066.
    return int(std::ceil(Yx::roundToPlaces(depth * 1000, 6)));
}

bool isStereoDepth(double depth)
{
    // Zero is excluded, so a snapshot depth that was never filled does not reach the view. The
    // slider's own range, 0.03 to 0.15, lies well inside.
    return depth > 0 && depth <= 0.5;
}

/// Every 3D viewer of the main or the correspondence kind whose view shows stereo takes the images over.
void handOverStereo()
{
    // Goes through the whole viewer list, not just the bound view. It asks each view for its
    // present mode, so writeView calls it after switching stereo on or off.
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (viewer->getViewerType() != Yx::ViewerType::Spatial)
            continue;
        if (viewer->getViewerRole() != Yx::ViewerRole::Main &&
            viewer->getViewerRole() != Yx::ViewerRole::Correspondence)
            continue;
        const auto view = OglViewer::of(viewer.get());
        if (auto* viewer3d = dynamicCast<Yx::Base3dViewer>(viewer.get());
            viewer3d && view && view->getInStereoscopicMode())
            viewer3d->handOverStereo();
    }
}

} // namespace

_3Dlg3DViewProperties::_3Dlg3DViewProperties() : PropBase("General")
{
    buildControls();
}

void _3Dlg3DViewProperties::buildControls()
{
    // Two columns: camera, hint, render mode and statistics on the left in rows 0 to 3, background
    // and stereo on the right over two rows each.
    auto* layout = new QGridLayout(this);

    auto* camera = addGroup(this, nullptr, "Camera");
    auto* cameraLayout = new QVBoxLayout(camera);
    // The symbols are crossed over, as the resources have them.
    cameraLayout->addWidget(addRadio(camera, "IDC_PERSPECTIVE", "Orthographic"));
    cameraLayout->addWidget(addRadio(camera, "IDC_ORTHO", "Perspective"));
    cameraLayout->addWidget(addCheck(camera, "IDC_CULLING", "Frustum Culling"));
    cameraLayout->addWidget(addCheck(camera, "IDC_BF_CULLING", "Back Face Culling"));
    layout->addWidget(camera, 0, 0);

    layout->addWidget(addCheckGroup(this, "Navigation Hint", "IDC_COORDINATESYSTEM", "Coordinate System"), 1, 0);

    auto* renderMode = addGroup(this, nullptr, "Render Mode");
    auto* renderLayout = new QVBoxLayout(renderMode);
    renderLayout->addWidget(addCheck(renderMode, "IDC_WIREFRAME", "Wireframe"));
    renderLayout->addWidget(addCheck(renderMode, "IDC_SMOOTH", "Smooth Shading"));
    QCheckBox* accelerated = addCheck(renderMode, "IDC_POINTSHADERRENDERING", "Accelerated Rendering");
    // Hidden, yet still part of the data exchange, so that the renderer's value passes through the
    // page and an apply writes it back unchanged.
    accelerated->hide();
    renderLayout->addWidget(accelerated);
    layout->addWidget(renderMode, 2, 0);

    layout->addWidget(addCheckGroup(this, "Statistics", "IDC_FPS", "Display FPS"), 3, 0);

    auto* background = addGroup(this, nullptr, "Background");
    auto* backgroundLayout = new QGridLayout(background);
    backgroundLayout->addWidget(addRadio(background, "IDC_GRADIENT_COLOR", "Color Gradient"), 0, 0, 1, 2);
    backgroundLayout->addWidget(addButton(background, "IDC_COLORBUTTON", "Top Color"), 1, 0);
    backgroundLayout->addWidget(addSwatch(background, "IDC_COLOR"), 1, 1);
    backgroundLayout->addWidget(addButton(background, "IDC_COLORBUTTON2", "Bottom Color"), 2, 0);
    backgroundLayout->addWidget(addSwatch(background, "IDC_COLOR2"), 2, 1);
    backgroundLayout->addWidget(addRadio(background, "IDC_ENVIRONMENT_MAP", "Environment Map"), 3, 0, 1, 2);
    backgroundLayout->addWidget(addEdit(background, "IDC_ENVIRONMENT_MAP_NAME", true), 4, 0);
    backgroundLayout->addWidget(addButton(background, "IDC_SELECT_ENVIRONMENT_MAP", "..."), 4, 1);
    layout->addWidget(background, 0, 1, 2, 1);

    auto* stereo = addGroup(this, nullptr, "Stereoscopic Mode");
    auto* stereoLayout = new QVBoxLayout(stereo);
    stereoLayout->addWidget(addCheck(stereo, "IDC_STEREOSCOPIC_CHECK", "Enable Stereo"));
    auto* depth = addGroup(stereo, "IDC_STEREO_DEPTHBORDER", "Depth");
    auto* depthLayout = new QHBoxLayout(depth);
    depthLayout->addWidget(addLabel(depth, "IDC_STEREO_MIN", "Min."));
    QSlider* slider = addSlider(depth, "IDC_DEPTHSOURCE");
    // Positions 30 to 150 are depths of 0.03 to 0.15. setObject clamps to the same two bounds, so
    // change them together.
    Yx::setSliderRange(slider, 30, 150, 10, 10);
    depthLayout->addWidget(slider);
    depthLayout->addWidget(addLabel(depth, "IDC_STEREO_MAX", "Max."));
    stereoLayout->addWidget(depth);
    layout->addWidget(stereo, 2, 1, 2, 1);

    // The colour buttons change just the swatch and its flag; the renderer gets the colour when
    // the page is applied.
    connect(control<QPushButton>("IDC_COLORBUTTON"), &QPushButton::clicked, this,
            [this] { chooseColor("IDC_COLOR", m_topChanged); });
    connect(control<QPushButton>("IDC_COLORBUTTON2"), &QPushButton::clicked, this,
            [this] { chooseColor("IDC_COLOR2", m_bottomChanged); });
    // Qt emits clicked for the user's action, not when code sets a button. With toggled,
    // exchange(false) would set off applyBackgroundRule in the middle of filling, and that would
    // read half-filled controls back into the members.
    for (const char* id : {"IDC_GRADIENT_COLOR", "IDC_ENVIRONMENT_MAP"})
        connect(control<QRadioButton>(id), &QRadioButton::clicked, this, [this] { applyBackgroundRule(); });
    connect(control<QPushButton>("IDC_SELECT_ENVIRONMENT_MAP"), &QPushButton::clicked, this,
            [this] { chooseEnvironmentMap(); });
}

void _3Dlg3DViewProperties::doDataExchange(Yx::DataExchange& exchange)
{
    // The two colour swatches are not exchanged here; getValues and writeView handle them
    // directly.
    exchange.checks({{"IDC_COORDINATESYSTEM", m_coordinateSystem},
                     {"IDC_WIREFRAME", m_wireframe},
                     {"IDC_SMOOTH", m_smoothShading},
                     {"IDC_FPS", m_displayFps},
                     {"IDC_CULLING", m_frustumCulling},
                     {"IDC_BF_CULLING", m_backFaceCulling},
                     {"IDC_POINTSHADERRENDERING", m_acceleratedRendering}});
    exchange.radio({control<QRadioButton>("IDC_GRADIENT_COLOR"), control<QRadioButton>("IDC_ENVIRONMENT_MAP")},
                   m_backgroundRadio);
    // The list order gives the number: 0 is the button labelled Orthographic, despite its id, and
    // 1 the Perspective one. getValues copies the root's CameraMode into this member as it is, so
    // the order must not change.
    exchange.radio({control<QRadioButton>("IDC_PERSPECTIVE"), control<QRadioButton>("IDC_ORTHO")}, m_cameraRadio);
    exchange.check(control<QCheckBox>("IDC_STEREOSCOPIC_CHECK"), m_stereo);
    exchange.slider(control<QSlider>("IDC_DEPTHSOURCE"), m_depthPosition);
    exchange.text(control<QLineEdit>("IDC_ENVIRONMENT_MAP_NAME"), m_environmentName);
}

bool _3Dlg3DViewProperties::onInitDialog()
{
    // Nothing later enables the camera buttons again, and setObject tests the view type itself
    // before it enables the stereo controls.
    if (m_viewType == 1) {
        for (const char* id : {"IDC_ORTHO", "IDC_PERSPECTIVE", "IDC_STEREOSCOPIC_CHECK", "IDC_DEPTHSOURCE"})
            enableControl(id, false);
    }
    return true;
}

// Each binding to a root replaces the snapshot, and so what Initial gives back. Fields whose
// source is null, such as the colours without a renderer, keep their earlier value.
void _3Dlg3DViewProperties::setObject(SmartPtr<Yx::Object> object)
{
    PropBase::setObject(object);
    m_root = rootOf(object);
    if (!m_root)
        return;
    m_snapshot.coordinateSystem = _3Compass::isDefaultInstanceVisible(m_root);
    // Judged by the camera object itself; 1 is perspective, in the numbering that setProjection
    // takes.
    m_snapshot.cameraMode = isA<PerspCamera>(m_root->getCamera().get()) ? 1 : 0;
    const ViewParts parts(m_root.get());
    bool stereoAvailable = false;
    if (parts.view) {
        m_snapshot.stereo = parts.view->getInStereoscopicMode();
        m_snapshot.stereoDepth = parts.view->getStereoscopicEyeSeparation();
    }
    if (const iRender3D* renderer = parts.renderer) {
        m_snapshot.topColor = renderer->getBackgroundTopColor();
        m_snapshot.bottomColor = renderer->getBackgroundBottomColor();
        m_snapshot.wireframe = renderer->isWireframe();
        m_snapshot.smoothShading = renderer->isSmoothShading();
        m_snapshot.backFaceCulling = renderer->isBackFaceCulling();
        m_snapshot.acceleratedRendering = renderer->isAcceleratedRendering();
        m_snapshot.backgroundMode = int(renderer->getBackgroundMode());
        stereoAvailable = renderer->isStereoAvailable();
    }
    if (parts.drawInfo) {
        m_snapshot.frustumCulling = parts.drawInfo->frustumCulling();
        // getValues does not read the depth, so it is set here, in the member as well, because a
        // later exchange(false) writes the member to the slider. A depth of 0.2 gives 200 and is
        // clamped to 150; 0 gives 30.
        m_depthPosition = std::clamp(depthPosition(m_snapshot.stereoDepth), 30, 150);
        control<QSlider>("IDC_DEPTHSOURCE")->setValue(m_depthPosition);
    }
    enableControl("IDC_POINTSHADERRENDERING", m_viewType != 1 && parts.renderer);
    // Without a renderer stereoAvailable is still false, and the stereo controls are disabled.
    const bool stereoControls = m_viewType != 1 && stereoAvailable;
    for (const char* id :
         {"IDC_STEREOSCOPIC_CHECK", "IDC_DEPTHSOURCE", "IDC_STEREO_MIN", "IDC_STEREO_MAX", "IDC_STEREO_DEPTHBORDER"})
        enableControl(id, stereoControls);
}

void _3Dlg3DViewProperties::getValues()
{
    if (!isWindowCreated() || !m_root)
        return;
    m_coordinateSystem = _3Compass::isDefaultInstanceVisible(m_root);
    const ViewParts parts(m_root.get());
    {
        const Yx::AllocMain lock;
        if (const iRender3D* renderer = parts.renderer) {
            Yx::setSwatchColor(control("IDC_COLOR"), toQColor(renderer->getBackgroundTopColor()));
            Yx::setSwatchColor(control("IDC_COLOR2"), toQColor(renderer->getBackgroundBottomColor()));
            m_wireframe = renderer->isWireframe();
            m_smoothShading = renderer->isSmoothShading();
            m_backFaceCulling = renderer->isBackFaceCulling();
            m_acceleratedRendering = renderer->isAcceleratedRendering();
            m_backgroundRadio = renderer->getBackgroundMode() == BackgroundMode::Environment ? 1 : 0;
            if (parts.drawInfo)
                m_frustumCulling = parts.drawInfo->frustumCulling();
            // Needs no test of its own: ViewParts finds a renderer by way of the view and its draw
            // context, so a renderer implies both.
            m_stereo = parts.view->getInStereoscopicMode();
            const auto environment = renderer->getEnvironmentMapTexture();
            m_environmentName = environment ? environment->getName() : String();
        }
        m_cameraRadio = m_root->get(_3Root::CameraMode);
        m_displayFps = m_root->getDrawFPS();
    }
    // The order matters, since applyBackgroundRule begins by reading the controls. Called first,
    // it would replace the values just taken from the view with the old contents of the controls.
    exchange(false);
    applyBackgroundRule();
}

void _3Dlg3DViewProperties::setValues()
{
    if (!isWindowCreated() || !m_root)
        return;
    // Has to come first: its exchange fills m_cameraRadio, and its locks are gone when it returns,
    // as the switch of projection requires.
    writeView();
    setProjection(m_cameraRadio);
}

void _3Dlg3DViewProperties::writeView()
{
    const ViewParts parts(m_root.get());
    // Declared before the model lock, so it is acquired first and is still held during the redraw
    // request at the end.
    const AllocScene sceneLock(parts.view.get(), AllocScene::getReadContext());
    exchange(true);
    _3Compass::setDefaultInstanceVisible(m_root, m_coordinateSystem != 0);
    // Each writeAppSetting below gives this lock up while it runs. Model state read before such a
    // call may have changed after it, so do not carry any across.
    Yx::AllocMain lock;
    if (parts.view && parts.drawInfo) {
        if (iRender3D* renderer = parts.renderer) {
            // Written only after a new choice, because a swatch holds whole steps: a component of
            // 0.5 shows as 127 and would come back as about 0.498, shifting a colour that nobody
            // touched.
            if (m_topChanged) {
                m_topChanged = false;
                const Vec3f top = fromQColor(Yx::swatchColor(control("IDC_COLOR")));
                renderer->setBackgroundTopColor(top);
                writeAppSetting(Yx::AppInterface::BackgroundTopColor, top);
            }
            if (m_bottomChanged) {
                m_bottomChanged = false;
                const Vec3f bottom = fromQColor(Yx::swatchColor(control("IDC_COLOR2")));
                renderer->setBackgroundBottomColor(bottom);
                writeAppSetting(Yx::AppInterface::BackgroundBottomColor, bottom);
            }
            // Wireframe, smooth shading and accelerated rendering stay with this renderer; back
            // face culling is also stored for the application.
            renderer->setWireframe(m_wireframe != 0);
            renderer->setSmoothShading(m_smoothShading != 0);
            renderer->setBackFaceCulling(m_backFaceCulling != 0);
            renderer->setAcceleratedRendering(m_acceleratedRendering != 0);
            renderer->setBackgroundMode(m_backgroundRadio == 1 ? BackgroundMode::Environment
                                                               : BackgroundMode::Gradient);
            writeAppSetting(Yx::AppInterface::EnvironmentBackground, m_backgroundRadio == 1);
            writeAppSetting(Yx::AppInterface::BackFaceCulling, m_backFaceCulling != 0);
        }
        parts.drawInfo->setFrustumCulling(m_frustumCulling != 0);
        writeAppSetting(Yx::AppInterface::FrustumCulling, m_frustumCulling != 0);

        // Logged at each apply with the box ticked, even when stereo was on before.
        if (m_stereo)
            Yx::Models::logCustomizedMsgOnline("stereoEnabled");
        parts.view->setInStereoscopicMode(m_stereo != 0);
        const double depth = m_depthPosition * DepthPerStep;
        if (isStereoDepth(depth))
            parts.view->setStereoscopicEyeSeparation(depth);
        writeAppSetting(Yx::AppInterface::StereoMode, m_stereo != 0);
        writeAppSetting(Yx::AppInterface::StereoEyeSeparation, depth);
        handOverStereo();

        // Empty until a file has been chosen, so an ordinary apply leaves the map alone. The path
        // is stored first, as neither the context nor the renderer is handed it in the calls that
        // follow.
        if (!m_environmentFile.isEmpty()) {
            writeAppSetting(Yx::AppInterface::EnvironmentMapFile, m_environmentFile);
            if (const auto context = _3Models::context())
                context->getEnvironmentMapTexture(true);
            if (iRender3D* renderer = parts.renderer)
                renderer->updateEnvironmentMapTexture();
        }
    }
    m_root->setDrawFPS(m_displayFps != 0);
    // Released by hand so that the redraw is requested without the model lock.
    lock.release();
    m_root->update3dViewer(true);
}

// Does nothing when the root already has this mode, so an apply for other reasons keeps the
// camera. A mode other than Orthographic counts as Perspective.
void _3Dlg3DViewProperties::setProjection(int mode)
{
    // The root replaces the camera itself, under locks of its own.
    if (m_root->get(_3Root::CameraMode) != mode)
        m_root->switchProjection(mode == _3Root::Orthographic ? _3Root::Orthographic : _3Root::Perspective,
                                 getObserver());
}

// Works from the snapshot, not the controls, so it needs a root but no created window. The frame
// rate display and the environment map are not in the snapshot and stay as they are.
void _3Dlg3DViewProperties::restoreInitial()
{
    if (!m_root)
        return;
    _3Compass::setDefaultInstanceVisible(m_root, m_snapshot.coordinateSystem);
    setProjection(m_snapshot.cameraMode);
    const ViewParts parts(m_root.get());
    if (parts.view && parts.drawInfo) {
        if (iRender3D* renderer = parts.renderer) {
            renderer->setBackgroundTopColor(m_snapshot.topColor);
            renderer->setBackgroundBottomColor(m_snapshot.bottomColor);
            renderer->setWireframe(m_snapshot.wireframe);
            renderer->setSmoothShading(m_snapshot.smoothShading);
            renderer->setBackFaceCulling(m_snapshot.backFaceCulling);
            renderer->setAcceleratedRendering(m_snapshot.acceleratedRendering);
            renderer->setBackgroundMode(BackgroundMode(m_snapshot.backgroundMode));
        }
        parts.view->setInStereoscopicMode(m_snapshot.stereo);
        if (isStereoDepth(m_snapshot.stereoDepth))
            parts.view->setStereoscopicEyeSeparation(m_snapshot.stereoDepth);
        parts.drawInfo->setFrustumCulling(m_snapshot.frustumCulling);
        // The settings that setValues may have stored are put back along with the view's own
        // state.
        writeAppSetting(Yx::AppInterface::BackgroundTopColor, m_snapshot.topColor);
        writeAppSetting(Yx::AppInterface::BackgroundBottomColor, m_snapshot.bottomColor);
        writeAppSetting(Yx::AppInterface::StereoMode, m_snapshot.stereo);
        writeAppSetting(Yx::AppInterface::StereoEyeSeparation, m_snapshot.stereoDepth);
        parts.view->update(true);
    }
    // Brings the controls in line with the restored view; it returns at once if the page has no
    // window yet.
    getValues();
}

// Raises the flag and does not clear it: cancelling, or choosing the colour already shown, leaves
// an earlier choice waiting for the next apply.
void _3Dlg3DViewProperties::chooseColor(const char* swatchId, bool& changed)
{
    QWidget* swatch = control(swatchId);
    const QColor current = Yx::swatchColor(swatch);
    const auto chosen = Yx::chooseColor(current, this);
    if (!chosen || *chosen == current)
        return;
    Yx::setSwatchColor(swatch, *chosen);
    changed = true;
}

void _3Dlg3DViewProperties::applyBackgroundRule()
{
    // A click has changed just the button, so the member is read from it first. This takes in the
    // other controls too, including edits not yet applied.
    exchange(true);
    const bool gradient = m_backgroundRadio == 0;
    for (const char* id : {"IDC_COLORBUTTON", "IDC_COLOR", "IDC_COLORBUTTON2", "IDC_COLOR2"})
        enableControl(id, gradient);
    for (const char* id : {"IDC_ENVIRONMENT_MAP_NAME", "IDC_SELECT_ENVIRONMENT_MAP"})
        enableControl(id, !gradient);
}

void _3Dlg3DViewProperties::chooseEnvironmentMap()
{
    const Yx::FileRequest request{
        .title = Yx::toQt(loadString(StringId::SelectEnvironmentMap)),
        .filter = toQtFileFilter(loadString(StringId::EnvironmentMapFileTypes)),
        .directory = QCoreApplication::applicationDirPath() + "/EnvironmentMaps",
    };
    const auto path = Yx::chooseFile(request, this);
    if (!path)
        return;
    // Saves the edits in the other controls first, because the exchange(false) at the end refills
    // them all from the members.
    exchange(true);
    // A trial load whose result is not kept, so that a file that cannot be read does not get as
    // far as writeView. After a failure the earlier choice stays.
    if (Yx::ImageIO::loadImage(Yx::fromQt(*path).path())) {
        m_environmentFile = Yx::fromQt(*path);
        // The page shows the bare file name, while the full path waits in m_environmentFile for
        // the next apply.
        m_environmentName = Yx::fromQt(QFileInfo(*path).fileName());
    } else {
        Yx::SyncMessageBoxUserInform(loadString(StringId::EnvironmentMapFailed));
    }
    exchange(false);
}

} // namespace Yx3d
