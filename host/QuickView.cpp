#include "QuickView.h"

#include "PromptLabel.h"
#include "QtGlue.h"
#include "ViewWidget.h"
#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/quickview/_3SkySphere.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace Host {
namespace {

using Yx3d::_3SkySphere;

/// The scan that the command would show: the first selected object, when that is a scan with a grid.
SmartPtr<Yx::PtSetObject> selectedScan(const Yx::StateContext& context)
{
    const auto scan = dynamicCast<Yx::PtSetObject>(context.getFirstSelectionObject());
    return scan && scan->canReadGrid() ? scan : nullptr;
}

class QuickViewWindow;

/// The windows that are open, on the main thread.
std::vector<QuickViewWindow*>& openWindows()
{
    static std::vector<QuickViewWindow*> windows;
    return windows;
}

/// The window of one scan's panorama. It closes itself when the scan leaves the model.
class QuickViewWindow : public QWidget {
public:
    explicit QuickViewWindow(SmartPtr<Yx::PtSetObject> scan)
        : QWidget(quickViews().owner, Qt::Window), m_scan(std::move(scan)), m_follower(make<Follower>(*this))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(toQt("Quick View - " + m_scan->getName()));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_widget, 1);
        layout->addWidget(m_prompt);
        m_prompt->setContentsMargins(PromptMargin, PromptMargin, PromptMargin, PromptMargin);
        resize(800, 600);
        m_widget->onWindowGone = [this] { close(); };
        // The program's own keys, such as those that save and quit, work here as in the main window.
        for (QAction* action : quickViews().owner ? quickViews().owner->findChildren<QAction*>() : QList<QAction*>()) {
            if (!action->shortcut().isEmpty())
                addAction(action);
        }
        openWindows().push_back(this);
    }

    ~QuickViewWindow() override
    {
        std::erase(openWindows(), this);
        m_follower->window = nullptr;
        m_scan->attr(Yx::Object::ActionAttr).rmObserver(m_follower);
        m_scan->attr(Yx::Object::MessageAttr).rmObserver(m_follower);
        m_widget->closeView();
    }

    void showPrompt(const StatusLine& status)
    {
        const Yx3d::ModelView* view = m_widget->view();
        m_prompt->setPrompt(toQt(view ? status.textFor(view->getUuid()) : String()));
    }

    void open()
    {
        show();
        m_widget->openView(std::nullopt, Yx::ViewerRole::QuickView, m_scan);
        if (!m_widget->view())
            return;
        Yx3d::ModelView& view = *m_widget->view();
        m_sphere = _3SkySphere::create(m_scan, view.getViewSettings(), 1).first;
        {
            const Yx3d::AllocScene lock(&view.ogl(), Yx3d::AllocScene::getWriteContext());
            view.scene().addChild(m_sphere);
        }
        const auto root = Yx::Models::theRoot();
        m_sphere->showSelection(root ? root->getSelectedPoints2d() : nullptr);
        {
            // From the scanner, along the first column.
            const auto camera = view.camera();
            const Yx3d::AllocCamera lock(camera);
            camera->setCamPos({});
            camera->setCamDir({1, 0, 0});
        }
        m_scan->attr(Yx::Object::ActionAttr).addObserver(m_follower);
        m_scan->attr(Yx::Object::MessageAttr).addObserver(m_follower);
        updatePanorama();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Qt destroys the window that the view draws to right after this, long before the window is deleted.
        m_widget->closeView();
        QWidget::closeEvent(event);
    }

private:
    /// Hears the scan on any thread, and acts on the main thread.
    struct Follower : Yx::Observer {
        explicit Follower(QuickViewWindow& shown) : window(&shown) {}

        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            const SmartPtr<Follower> self = this;
            if (change.message == Yx::Message::Loaded)
                Yx::postToUiThread([self] {
                    if (self->window)
                        self->window->updatePanorama();
                });
            else if (change.action == Yx::Message::LoadInBackground)
                Yx::postToUiThread([self] {
                    if (self->window)
                        self->window->loadInBackground();
                });
            else if (change.message == Yx::Message::Leaving)
                Yx::postToUiThread([self] {
                    if (self->window)
                        self->window->close();
                });
            return Yx::ExecReturn::Done;
        }

        QuickViewWindow* window;
    };

    void updatePanorama()
    {
        if (m_sphere && m_widget->view())
            m_sphere->updateSkySphere(m_widget->view()->getViewSettings(), false);
    }

    void loadInBackground()
    {
        // The job thread does one thing at a time; while it is busy, the panorama asks again a little later, or it
        // would wait for points that nobody loads.
        constexpr int RetryMilliseconds = 250;
        const auto& runJob = quickViews().runJob;
        if (runJob &&
            !runJob([scan = m_scan](const auto&) { _3SkySphere::loadScan(*scan); }, [](std::exception_ptr) {}))
            QTimer::singleShot(RetryMilliseconds, this, [this] { loadInBackground(); });
    }

    const SmartPtr<Yx::PtSetObject> m_scan;
    const SmartPtr<Follower> m_follower;
    static constexpr int PromptMargin = 3;

    ViewWidget* m_widget = new ViewWidget;
    PromptLabel* m_prompt = new PromptLabel;
    SmartPtr<_3SkySphere> m_sphere;
};

class OpenQuickView : public Yx::Command {
public:
    OpenQuickView() : Command("Host:OpenQuickView", "&Quick View") {}

    Yx::CommandState evaluate(const Yx::StateContext& context) const override
    {
        // It opens a window, which a run without one cannot.
        if (!QApplication::instance())
            return {Yx::Accessibility::NotAvailable};
        return {selectedScan(context) ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled};
    }

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
    {
        if (const auto scan = selectedScan(context))
            (new QuickViewWindow(scan))->open();
        return nullptr;
    }
};

OpenQuickView openQuickView;

} // namespace

void QuickViews::closeAll()
{
    // Each leaves the list as it goes.
    while (!openWindows().empty())
        delete openWindows().back();
}

void QuickViews::showPrompt(const StatusLine& status)
{
    for (QuickViewWindow* window : openWindows())
        window->showPrompt(status);
}

QuickViews& quickViews()
{
    static QuickViews views;
    return views;
}

} // namespace Host
