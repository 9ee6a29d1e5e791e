#include "MainWindow.h"

#include "Alignment.h"
#include "Application.h"
#include "Batch.h"
#include "CommandActions.h"
#include "Commands.h"
#include "JobBar.h"
#include "ManipulatorToolbar.h"
#include "ObjectTree.h"
#include "Preferences.h"
#include "PromptLabel.h"
#include "QtGlue.h"
#include "QuickView.h"
#include "Readers.h"
#include "SaveFileDialog.h"
#include "Telling.h"
#include "ViewWidget.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "points/PointSource.h"
#include "storage/ModelStorage.h"
#include "ui/QtRuntime.h"
#include "ui/Widgets.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/embed/ModelView.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/scene/_3Root.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

#include <iostream>
#include <stdexcept>
#include <utility>

namespace Host {
namespace {

constexpr int TreeWidth = 230;

/// The keys that the modes which move or turn the selected object take: the arrows step it, faster with Shift, and
/// Escape ends the mode.
bool isObjectModeKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
           key == Qt::Key_Shift || key == Qt::Key_Escape;
}

/// A widget whose arrow keys move through text that the user types.
bool takesText(const QWidget& widget)
{
    if (const auto* choice = qobject_cast<const QComboBox*>(&widget))
        return choice->isEditable();
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget);
}

/// The handler of the view while it runs a mode that moves or turns the selected object; else null.
SmartPtr<Yx3d::ManipulatingHandler> objectModeOf(const Yx3d::ModelView* view)
{
    const auto handler = view ? dynamicCast<Yx3d::ManipulatingHandler>(view->getEventHandler()) : nullptr;
    return handler && handler->isObjectMode() ? handler : nullptr;
}

/// The platform's keys for a standard action; `otherwise` where the desktop names none, as a bare X server does.
QKeySequence standardKeys(QKeySequence::StandardKey action, const char* otherwise)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(action);
    return keys.isEmpty() ? QKeySequence(otherwise) : keys.front();
}

/// The failure with `note` after its reason.
std::exception_ptr withNote(std::exception_ptr failure, const QString& note)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return std::make_exception_ptr(std::runtime_error(error.what() + ("\n\n" + note.toStdString())));
    } catch (...) {
        return std::current_exception();
    }
}

class MainWindow : public QMainWindow {
public:
    MainWindow(const Options& options, Application& application);
    ~MainWindow() override;

    /// What went wrong with the command line's files or commands; the window has then closed.
    std::exception_ptr startFailure;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createMenus();
    /// A menu that closes gives the keys back to the widget that had them, or else to the view.
    void giveKeysBackAfterMenus();
    /// While this window is in front, the commands act on the view of its own that was used last.
    void offerOwnViewInFront();
    /// Makes that view the active one, whether or not the window is in front yet.
    void offerOwnView();
    /// Of this window's views, the one that its commands go to: the active one, or else the one used last. Null
    /// while that is closed.
    Yx3d::ModelView* ownView() const;
    /// Runs the program's command of that key where Qt would not; true when it did.
    bool takeProgramKey(QObject* receiver, const QKeyEvent& event);
    /// Hands a key of the object mode that the own view runs to that view, from another widget of this window, such
    /// as the tree after a click on a row; true when it did.
    bool passKeyToObjectMode(QObject* receiver, QKeyEvent& event);
    /// Of this window's views, the widget that shows the own one.
    ViewWidget* ownViewWidget() const;
    ViewWidget* addViewWidget();
    void setSecondView(bool shown);
    void updateStates();
    /// Keeps how the active 3D view draws, or else the first, as the user's preferences.
    void keepPreferences();
    /// From here count the user's changes in views that have opened since the last look.
    void seeViews();

    /// Loads into a new document, so that the present one stays if that fails. `then` runs once it is shown.
    void open(std::vector<Path> files, JobBar::Finish then);
    void openAskingFirst(std::vector<Path> files);
    void add(std::vector<Path> files);
    void showDocument(std::shared_ptr<Document> document);
    void start(std::exception_ptr failure);
    void save(
        bool underNewName, std::function<void()> then = [] {});
    void saveScreenshot();
    /// Of the active view: its visible objects, or its visible scans.
    void exportFromView(bool scans);
    /// Goes on with `then` unless the user would rather keep the unsaved changes. `note` follows the question.
    void offerToSave(std::function<void()> then, const QString& note = {});
    /// Asks what closing would cost, and closes when the user agrees. The job goes on meanwhile.
    void askToClose();
    /// Stops the job that runs, if any, and goes on with `then` once it has ended.
    void whenJobStopped(std::function<void()> then);
    void stopJob();

    std::vector<Path> askForFiles();
    /// A name for a file to write. One that `whyNot` refuses is told of while the dialog stays open for another.
    std::optional<Path> askForName(const char* filter, const char* suffix,
                                   const std::function<std::string(const Path&)>& whyNot);
    /// Refuses a name that a model cannot be saved under while the dialog stays open for another.
    std::optional<Path> askForModelName();
    /// Tells the user; false when there was a failure or a cancellation.
    bool succeeded(std::exception_ptr failure);
    /// Names the files that the document's latest open or add passed over, beside the others that it read.
    void tellRefusals();
    void guarded(const std::function<void()>& action);

    Options m_options;
    Application& m_application;
    std::shared_ptr<Document> m_document;
    QSplitter* m_splitter = new QSplitter;
    ObjectTree* m_tree = new ObjectTree;
    std::vector<ViewWidget*> m_views;
    JobBar* m_jobs = new JobBar;
    PromptLabel* m_prompt = new PromptLabel;
    CommandActions m_commands;
    std::vector<QAction*> m_fileActions;
    QString m_lastFolder;
    bool m_closing = false;
    /// A view's window has gone from under it, and the window closes as if by hand.
    bool m_windowGone = false;
    /// What the job that closing stops said it was doing; empty when none was stopped.
    QString m_stoppedTask;
    /// The job is a save, which runs to its end.
    bool m_saving = false;
    /// The job writes an export, which closing would leave unwritten; a load that closing stops loses nothing.
    bool m_exporting = false;
    bool m_statesQueued = false;
    QPointer<QWidget> m_focusBeforeMenu;
    /// Of this window's views, the one that was active last.
    QPointer<ViewWidget> m_lastView;
};

MainWindow::MainWindow(const Options& options, Application& application)
    : m_options(options), m_application(application), m_commands(*this, [this](Yx::Command& command) {
          guarded([&] { Yx::UIDispatcher::run(command.getId(), commandContext(command)); });
          // A command may have made a quick view the active one, as opening one or giving it a tool does.
          offerOwnViewInFront();
          m_tree->updateStates();
          keepPreferences();
      })
{
    Yx::setSafeMainWnd(this);
    setCentralWidget(m_splitter);
    m_splitter->addWidget(m_tree);
    addViewWidget();
    // What a tool waits for stays, while the entries' tips and short messages come and go over it.
    statusBar()->addWidget(m_prompt, 1);
    statusBar()->addPermanentWidget(m_jobs);
    // The views keep their size when the job bar comes and goes, for the status bar is always as high as with it;
    // while it is hidden, its width goes to the prompt.
    m_jobs->show();
    statusBar()->setMinimumHeight(statusBar()->sizeHint().height());
    m_jobs->hide();
    m_application.jobs = m_jobs;
    quickViews().owner = this;
    quickViews().runJob = [this](JobBar::Work work, JobBar::Finish finish) {
        if (m_jobs->isBusy())
            return false;
        m_jobs->start(std::move(work), std::move(finish));
        return true;
    };
    createMenus();
    setAcceptDrops(true);
    qApp->installEventFilter(this);
    m_tree->onSelectionChanged = [this] {
        updateStates();
        // What the mode can do with the object chosen now, or why it leaves it.
        if (const auto mode = objectModeOf(ownView()))
            mode->showPrompt();
    };
    m_application.onViewSettingsChanged = [this] {
        updateStates();
        keepPreferences();
    };
    m_tree->onCommand = [this](const String& id) {
        guarded([&] { runCommand(id); });
        offerOwnViewInFront();
        m_tree->updateStates();
    };
    m_application.onExported = [this](const String& path) { statusBar()->showMessage(toQt("Exported " + path), 5000); };
    m_application.whyNotWritable = [this](const Path& file) {
        return m_document ? m_document->whyNotWritable(file) : std::string();
    };
    m_application.status.onChanged = [this](const String& text) {
        m_prompt->setPrompt(toQt(text));
        quickViews().showPrompt(m_application.status);
    };
    PointAlignment::the().onStatus = [this](const String& text) {
        m_application.status.show(text, StatusLine::currentTool());
    };

    // --size counts the screen's pixels, as it does for a screenshot.
    const Vec2i viewSize = options.size ? Vec2i(SVec2d<double>(*options.size) / devicePixelRatioF()) : DefaultViewSize;
    const int barsHeight = sizeHint().height() - m_splitter->sizeHint().height();
    const QSize wanted(TreeWidth + m_splitter->handleWidth() + viewSize.x, barsHeight + viewSize.y);
    resize(options.size ? wanted : wanted.boundedTo(screen()->availableSize() * 0.95));
    m_splitter->setSizes({TreeWidth, width() - TreeWidth - m_splitter->handleWidth()});

    open(options.files, [this](std::exception_ptr failure) { start(failure); });
}

MainWindow::~MainWindow()
{
    m_application.onViewSettingsChanged = [] {};
    PointAlignment::the().onStatus = nullptr;
    m_application.onExported = [](const String&) {};
    m_application.whyNotWritable = [](const Path&) { return std::string(); };
    m_application.status.onChanged = [](const String&) {};
    m_application.jobs = nullptr;
    quickViews() = {};
    manipulatorToolbar().show = nullptr;
    showDocument(nullptr);
    Yx::setSafeMainWnd(nullptr);
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    m_fileActions = {
        file->addAction("&Open...", QKeySequence::Open, [this] { openAskingFirst(askForFiles()); }),
        file->addAction("A&dd...", [this] { add(askForFiles()); }),
        file->addAction("&Save", QKeySequence::Save, [this] { save(false); }),
        file->addAction("Save &As...", standardKeys(QKeySequence::SaveAs, "Ctrl+Shift+S"), [this] { save(true); }),
        file->addAction("Save S&creenshot...", [this] { guarded([this] { saveScreenshot(); }); }),
        file->addAction("&Export Objects...", [this] { guarded([this] { exportFromView(false); }); }),
        file->addAction("Export Sca&ns...", [this] { guarded([this] { exportFromView(true); }); }),
    };
    file->addSeparator();
    file->addAction("&Quit", QKeySequence("Ctrl+Q"), [this] { close(); });

    QAction* secondView = menuBar()->addMenu("&View")->addAction("&Second View");
    secondView->setShortcut(QKeySequence("Ctrl+T"));
    secondView->setCheckable(true);
    connect(secondView, &QAction::toggled, [this](bool shown) { guarded([=, this] { setSecondView(shown); }); });
    m_fileActions.push_back(secondView);
    m_commands.addTo(*menuBar());

    giveKeysBackAfterMenus();

    QToolBar* toolBar = addToolBar("Commands");
    toolBar->setMovable(false);
    toolBar->addActions({m_fileActions[0], m_fileActions[2]});
    m_commands.addTo(*toolBar);

    // It floats over the object tree, so that it hides nothing of the view.
    auto* manipulatorTools = new QToolBar("Manipulator", this);
    manipulatorTools->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_commands.addTo(*manipulatorTools, {"Object3D:Manipulator", "", "View3d:ToggleBetweenManipulators"});
    manipulatorToolbar().show = [this, manipulatorTools](bool shown) {
        if (!shown)
            return manipulatorTools->hide();
        manipulatorTools->adjustSize();
        manipulatorTools->move(mapToGlobal(QPoint(8, height() - manipulatorTools->height() - 40)));
        manipulatorTools->show();
        updateStates();
    };
}

void MainWindow::giveKeysBackAfterMenus()
{
    // Escape in a menu hands the keys to the menu bar, whose letters are also the view's keys: O would open the
    // Object menu instead of turning the view, and the program's own keys would do nothing.
    for (QAction* entry : menuBar()->actions()) {
        QMenu* menu = entry->menu();
        if (!menu)
            continue;
        // The window's own focus, which it keeps while it is not active, as after a dialog on an X server without a
        // window manager, where the keys still reach it under the pointer.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (QWidget* focused = focusWidget(); focused && focused != menuBar())
                m_focusBeforeMenu = focused;
        });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // Once the menu is gone, unless the next one has opened meanwhile.
            QTimer::singleShot(0, this, [this] {
                if (QApplication::activePopupWidget() || focusWidget() != menuBar())
                    return;
                QWidget* back = m_focusBeforeMenu ? m_focusBeforeMenu.data() : m_views.front();
                back->setFocus(Qt::OtherFocusReason);
            });
        });
    }
}

ViewWidget* MainWindow::addViewWidget()
{
    auto* widget = m_views.emplace_back(new ViewWidget);
    m_splitter->addWidget(widget);
    m_splitter->setStretchFactor(m_splitter->indexOf(widget), 1);
    widget->onInput = [this] { updateStates(); };
    widget->onActivated = [this, widget] {
        m_lastView = widget;
        m_tree->updateStates();
    };
    // Each view of the window hears of it.
    widget->onWindowGone = [this] {
        if (!std::exchange(m_windowGone, true))
            close();
    };
    return widget;
}

void MainWindow::setSecondView(bool shown)
{
    if (shown) {
        const int half = m_views.front()->width() / 2;
        ViewWidget* widget = addViewWidget();
        m_splitter->setSizes({m_tree->width(), half, half});
        widget->show();
        widget->openView({});
        seeViews();
    } else {
        if (const Yx3d::ModelView* view = m_views.back()->view())
            closeHeadsetFor(*view);
        m_views.back()->closeView();
        m_views.back()->deleteLater();
        m_views.pop_back();
        m_views.front()->setFocus();
    }
    m_tree->updateStates();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && takeProgramKey(watched, static_cast<const QKeyEvent&>(*event)))
        return true;
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (isKey && passKeyToObjectMode(watched, static_cast<QKeyEvent&>(*event)))
        return true;
    // A click on the bars or the tree goes to this window's own view, before the window hears that it is in front,
    // which comes after the click's release has already run an entry of the tool bar. A view makes itself active.
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress && widget && widget->window() == this &&
        !dynamic_cast<const ViewWidget*>(widget))
        offerOwnView();
    // A dialog changes the model without this window hearing of it, so the title and the entries follow each click
    // and key anywhere, once the click has done its work.
    const bool isInput = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease;
    if (isInput && !std::exchange(m_statesQueued, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_statesQueued = false;
                updateStates();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::takeProgramKey(QObject* receiver, const QKeyEvent& event)
{
    // Qt offers the program's keys only in the window that holds the keyboard, and not while a menu is open: Ctrl+Q
    // would do nothing in a menu opened with the mouse, and where the keys reach a window that does not hold the
    // keyboard, as on an X server without a window manager, Ctrl+O would go to the view. A dialog keeps its keys.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || event.isAutoRepeat() || QApplication::activeModalWidget())
        return false;
    const QKeySequence keys(event.keyCombination());
    // The commands' own, and those of the entries of the menu bar; a dialog's are not the program's.
    const auto isProgramsOwn = [this](const QAction* action) {
        const QObject* owner = action->parent();
        return owner == this || (owner && owner->parent() == menuBar());
    };
    QAction* command = nullptr;
    for (QAction* action : findChildren<QAction*>()) {
        if (isProgramsOwn(action) && action->isEnabled() && action->shortcuts().contains(keys))
            command = action;
    }
    QWidget* window = widget->window();
    const bool offersKeys = window == this || qobject_cast<QMenu*>(window) || window->actions().contains(command);
    if (!command || !offersKeys)
        return false;
    // A widget that asks for the key itself, as a text field for Ctrl+Z, keeps it.
    QKeyEvent asking(QEvent::ShortcutOverride, event.key(), event.modifiers(), event.nativeScanCode(),
                     event.nativeVirtualKey(), event.nativeModifiers(), event.text());
    asking.ignore();
    QApplication::sendEvent(widget, &asking);
    if (asking.isAccepted())
        return false;
    while (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    // Once the menus have given the keys back.
    QTimer::singleShot(0, command, &QAction::trigger);
    return true;
}

bool MainWindow::passKeyToObjectMode(QObject* receiver, QKeyEvent& event)
{
    // The mode's prompt tells of the arrow keys; they step the object wherever the user clicked last in this window,
    // and a text field keeps its own. A menu or a dialog keeps its keys.
    // Only as it reaches the widget that has the keyboard: one that the view passes over goes on to the widgets
    // around the view, and would come back to it.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget != QApplication::focusWidget() || widget->window() != this ||
        dynamic_cast<ViewWidget*>(widget) || takesText(*widget) || !isObjectModeKey(event.key()) ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    ViewWidget* view = ownViewWidget();
    if (!view || !objectModeOf(view->view()))
        return false;
    QApplication::sendEvent(view, &event);
    return true;
}

ViewWidget* MainWindow::ownViewWidget() const
{
    const Yx3d::ModelView* own = ownView();
    const auto shows = std::ranges::find_if(m_views, [own](const ViewWidget* widget) { return widget->view() == own; });
    return own && shows != m_views.end() ? *shows : nullptr;
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        offerOwnViewInFront();
}

void MainWindow::offerOwnViewInFront()
{
    // The commands act on the view that had the last input, which may be a quick view's; with this window in front
    // they are for a view of its own, the one used last, though the keys may be with the tree.
    if (isActiveWindow())
        offerOwnView();
}

void MainWindow::offerOwnView()
{
    Yx3d::ModelView* view = ownView();
    if (!view || view == Yx::BaseViewer::getActiveViewer())
        return;
    view->makeActive();
    m_tree->updateStates();
    updateStates();
}

Yx3d::ModelView* MainWindow::ownView() const
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    for (const ViewWidget* widget : m_views) {
        if (widget->view() && widget->view() == active)
            return widget->view();
    }
    return (m_lastView ? m_lastView.data() : m_views.front())->view();
}

void MainWindow::updateStates()
{
    for (QAction* action : m_fileActions)
        action->setEnabled(m_document && !m_jobs->isBusy());
    // The bars are this window's, and a click on them goes to its own view, whichever view has the input now.
    m_commands.updateStates(ownView());
    setWindowTitle((m_document ? toQt(m_document->title()) + "[*] - " : "[*]") + "Yx3d");
    setWindowModified(m_document && m_document->model().isModified());
}

void MainWindow::keepPreferences()
{
    auto view = dynamicCast<Yx3d::ModelView>(Yx::BaseViewer::getActiveViewer());
    if (!view || view->isQuickView())
        view = m_views.front()->view();
    if (view)
        m_application.preferences.keepFrom(*view);
    seeViews();
}

void MainWindow::seeViews()
{
    std::vector<Yx3d::ModelView*> open;
    for (const ViewWidget* widget : m_views)
        open.push_back(widget->view());
    m_application.preferences.see(open);
}

// Files

void MainWindow::open(std::vector<Path> files, JobBar::Finish then)
{
    const auto document = std::make_shared<Document>(m_options.legacyOctree);
    m_jobs->start([&document = *document, files](const auto& progress) { document.open(files, progress); },
                  [=, this](std::exception_ptr failure) {
                      try {
                          if (!failure && !m_closing) {
                              showDocument(document);
                              tellRefusals();
                          }
                      } catch (...) {
                          failure = std::current_exception();
                      }
                      then(failure);
                  });
    updateStates();
}

void MainWindow::openAskingFirst(std::vector<Path> files)
{
    if (!files.empty())
        offerToSave([=, this] { guarded([&] { open(files, std::bind_front(&MainWindow::succeeded, this)); }); });
}

void MainWindow::add(std::vector<Path> files)
{
    if (files.empty())
        return;
    const auto addAll = [&document = *m_document, files](const auto& progress) { document.add(files, progress); };
    m_jobs->start(addAll, [this](std::exception_ptr failure) {
        if (!succeeded(failure))
            return;
        tellRefusals();
        Yx::SyncAll();
        guarded([] { runCommand("View3d:ViewAll"); });
    });
    updateStates();
}

void MainWindow::showDocument(std::shared_ptr<Document> document)
{
    closeHeadset();
    m_tree->showModel(nullptr);
    quickViews().closeAll();
    std::ranges::for_each(m_views, &ViewWidget::closeView);
    m_document = std::move(document);
    if (!m_document)
        return;

    m_document->model().makeCurrent();
    const auto look = std::exchange(m_options.look, std::nullopt);
    for (ViewWidget* widget : m_views)
        widget->openView(look);
    seeViews();
    m_document->model().setModified(false);
    m_tree->showModel(m_document->model().root());
}

void MainWindow::start(std::exception_ptr failure)
{
    if (failure) {
        // Files that cannot be read are told of as File > Open tells of them, beside an empty model; the selections
        // and commands were for them. A window that closes meanwhile has stopped the loading itself.
        if (!m_closing && !succeeded(failure))
            guarded([this] { showDocument(std::make_shared<Document>(m_options.legacyOctree)); });
        return;
    }
    if (m_closing)
        return updateStates();
    try {
        selectObjects(m_options.selections);
    } catch (...) {
        startFailure = std::current_exception();
        m_closing = true;
        close();
        return;
    }
    // A command that fails is told of as one chosen from a menu is, beside the model; those after it counted on it.
    guarded([this] { std::ranges::for_each(m_options.commands, runCommand); });
}

void MainWindow::save(bool underNewName, std::function<void()> then)
{
    const bool hasName = !underNewName && !m_document->file().empty();
    const auto file = hasName ? m_document->file() : askForModelName();
    if (!file)
        return;
    const auto write = [&document = *m_document, file](const auto& progress) {
        progress("Saving", 0);
        document.save(*file);
    };
    // One job runs at a time: a save on closing takes the place of the job that closing stops.
    whenJobStopped([=, this] {
        // The job writes the file; the window takes its name here, on the thread that shows the name.
        m_saving = true;
        m_jobs->start(write, [=, this, document = m_document](std::exception_ptr failure) {
            m_saving = false;
            // A failed save keeps the window, so the job that it took the place of is told of there.
            if (const QString stopped = failure ? std::exchange(m_stoppedTask, {}) : QString(); !stopped.isEmpty())
                failure = withNote(failure, stopped + " was stopped for the save, and did not finish.");
            const bool saved = succeeded(failure);
            if (saved)
                document->setFile(*file);
            updateStates();
            if (saved)
                then();
        });
        for (QAction* action : m_fileActions)
            action->setEnabled(false);
    });
}

void MainWindow::saveScreenshot()
{
    const auto view = dynamicCast<Yx3d::ModelView>(Yx::BaseViewer::getActiveViewer());
    const auto picture = view ? view->takePicture() : nullptr;
    if (!picture)
        throw std::runtime_error("The view could not be drawn.");
    const auto whyNot = [this](const Path& file) { return m_document->whyNotWritable(file); };
    if (const auto file = askForName("Pictures (*.png *.jpg)", "png", whyNot))
        savePicture(*picture, *file);
}

void MainWindow::exportFromView(bool scans)
{
    const auto view = dynamicCast<Yx3d::ModelView>(Yx::BaseViewer::getActiveViewer());
    if (!view)
        throw std::runtime_error("There is no view to export from.");
    // The library tells of scans itself, and of a failure; an export that fails leaves the file that was there.
    if (scans) {
        // Writing the points takes a while, so it is a job that shows its progress and can be cancelled; the file is
        // asked for on this thread all the same.
        m_exporting = true;
        m_jobs->start([view](const auto&) { Yx3d::_3ExportHelper::exportPoints(&view->scene()); },
                      [this](std::exception_ptr failure) {
                          m_exporting = false;
                          succeeded(failure);
                      });
        updateStates();
        return;
    }
    m_application.lastObjectExport.reset();
    const bool written = Yx3d::_3ExportHelper::exportObjects(&view->scene());
    if (!m_application.lastObjectExport)
        throw std::runtime_error("The view shows no objects to export.");
    if (written)
        m_application.onExported(*m_application.lastObjectExport);
}

void MainWindow::offerToSave(std::function<void()> then, const QString& note)
{
    if (!m_document || !m_document->model().isModified())
        return then();
    const QString question = "The model has changed. Do you want to save it?";
    const auto answer = QMessageBox::question(this, "Yx3d", note.isEmpty() ? question : question + "\n\n" + note,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        save(false, std::move(then));
    else if (answer == QMessageBox::Discard)
        then();
}

void MainWindow::askToClose()
{
    const auto closeNow = [this] {
        m_closing = true;
        QTimer::singleShot(0, this, &QWidget::close);
    };
    // Closing waits for a save, and stops a load without a word.
    if (!m_jobs->isBusy() || m_saving || !m_exporting)
        return offerToSave(closeNow);
    const QString task = m_jobs->task().isEmpty() ? QString("The work in progress") : m_jobs->task();
    const QString note = task + " has not finished: closing stops it.";
    if (m_document && m_document->model().isModified())
        return offerToSave(closeNow, note);
    if (QMessageBox::question(this, "Yx3d", note + " Close all the same?") == QMessageBox::Yes)
        closeNow();
}

void MainWindow::whenJobStopped(std::function<void()> then)
{
    if (!m_jobs->isBusy())
        return then();
    stopJob();
    QTimer::singleShot(20, this, [this, then = std::move(then)]() mutable { whenJobStopped(std::move(then)); });
}

void MainWindow::stopJob()
{
    if (!m_jobs->isBusy() || m_jobs->isCancelled() || m_saving)
        return;
    m_stoppedTask = m_jobs->task().isEmpty() ? QString("The work in progress") : m_jobs->task();
    m_jobs->cancel();
}

// Events

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!m_closing) {
        askToClose();
    } else if (m_jobs->isBusy() || Yx3d::CameraAnimation::isRunningAnimation()) {
        // Both use the model. Ask again when they have let go of it.
        stopJob();
        Yx3d::CameraAnimation::stopAll();
        QTimer::singleShot(20, this, &QWidget::close);
    } else {
        // The window has gone by the time anybody could read it.
        if (!m_stoppedTask.isEmpty())
            std::cerr << messageLine(m_stoppedTask.toStdString() + " was stopped, since the window closed.") << '\n';
        // The dialogs edit the views and the model, so they go first.
        for (const auto& dialog : Yx::DlgBase::getDlgList())
            dialog->closeWindow();
        keepPreferences();
        // Before Qt destroys the windows that the views draw to.
        showDocument(nullptr);
        event->accept();
    }
}

std::vector<Path> droppedFiles(const QDropEvent& event)
{
    std::vector<Path> files;
    for (const QUrl& url : event.mimeData()->urls()) {
        if (url.isLocalFile() && Document::isKnownKind(toPath(url.toLocalFile())))
            files.push_back(toPath(url.toLocalFile()));
    }
    return files;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_jobs->isBusy() && !droppedFiles(*event).empty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // The program that the files come from waits until this returns.
    QTimer::singleShot(0, this, [this, files = droppedFiles(*event)] { openAskingFirst(files); });
}

// Talking to the user

std::vector<Path> MainWindow::askForFiles()
{
    std::vector<Path> files;
    for (const QString& name : QFileDialog::getOpenFileNames(
             this, {}, m_lastFolder, QString::fromStdString("Scans, meshes and models (" + readablePatterns() + ")"))) {
        files.push_back(toPath(name));
        m_lastFolder = QFileInfo(name).path();
    }
    return files;
}

std::optional<Path> MainWindow::askForName(const char* filter, const char* suffix,
                                           const std::function<std::string(const Path&)>& whyNot)
{
    SaveFileDialog dialog(this, {}, m_lastFolder, filter, [&](const Path& file, const QString&) {
        return WriteTarget{file, whyNot(file)};
    });
    // A name without an extension gets this one before it is judged.
    dialog.setDefaultSuffix(suffix);
    dialog.exec();
    return dialog.target();
}

std::optional<Path> MainWindow::askForModelName()
{
    // A name of another kind, a file that the model reads and a link to a file that is no model file, in that order.
    return askForName("Models (*.Yxmod)", "Yxmod", [this](const Path& file) {
        std::string refusal = whyNotAModelName(file);
        if (refusal.empty())
            refusal = m_document->whyNotWritable(file);
        return refusal.empty() ? Yx::ModelStorage::whyNotSavable(file).utf8() : refusal;
    });
}

void MainWindow::tellRefusals()
{
    std::string told;
    for (const std::string& refusal : m_document->takeRefusals())
        told += (told.empty() ? "" : "\n") + refusal;
    if (!told.empty())
        m_application.showMessage(String(told));
}

bool MainWindow::succeeded(std::exception_ptr failure)
{
    guarded([&] {
        if (failure)
            std::rethrow_exception(failure);
    });
    return !failure;
}

void MainWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Yx::PointWorkCancelled& cancelled) {
        statusBar()->showMessage(cancelled.what(), 3000);
    } catch (const std::exception& error) {
        m_application.showMessage(error.what());
    }
    updateStates();
}

} // namespace

void runWindow(const Options& options, char* programName)
{
    // The views draw to X windows; under Wayland those come from XWayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    Yx::prepareQtRuntime();
    int argumentCount = 1;
    QApplication qt(argumentCount, &programName);
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    Application application;
    MainWindow window(options, application);
    window.show();
    QApplication::exec();
    if (window.startFailure)
        std::rethrow_exception(window.startFailure);
}

} // namespace Host
