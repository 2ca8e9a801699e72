// The document's windows: the main window with its frame per file, separate pane windows, closing
// with the question about unsaved changes, and the editor windows of saved charts and reports.

#include "app/shell/MyDocument.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneDeferedWindowController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocumentController.h"
#include "app/shell/ShellRegistry.h"
#include "drawing/objects/Drawplane.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

void centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->geometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->setGeometry(frame);
}

// A window that would open exactly on top of another (a second new document) goes 22 pixels right of
// and below it, as often as needed; one that would leave the screen so starts again at its top left.
void cascade(QWidget *window, const QList<QWidget *> &others)
{
    constexpr int step = 22;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const auto taken = [&others](const QPoint &corner) {
        return std::any_of(others.begin(), others.end(),
                           [&corner](const QWidget *other) { return other->geometry().topLeft() == corner; });
    };
    QRect frame = window->geometry();
    for (int tries = 0; tries < 100 && taken(frame.topLeft()); ++tries) {
        frame.translate(step, step);
        if (available.isValid() && (frame.right() > available.right() || frame.bottom() > available.bottom()))
            frame.moveTopLeft(available.topLeft() + QPoint(step, step) * (tries % 8));
    }
    window->setGeometry(frame);
}

} // namespace

void MyDocument::makeWindowControllers()
{
    if (m_mainWindow)
        return;
    m_mainWindow = std::make_unique<MainWindow>(this);
    connect(this, &MyDocument::fileURLChanged, m_mainWindow.get(), [this] { updateWindowTitle(); });
    // After the change is announced: asked during the announcement, the document would announce
    // again.
    if (m_context) {
        auto *titleTimer = new QTimer(m_mainWindow.get());
        titleTimer->setSingleShot(true);
        titleTimer->setInterval(0);
        connect(titleTimer, &QTimer::timeout, m_mainWindow.get(), [this] { updateWindowTitle(); });
        m_context->addChangeObserver([timer = QPointer<QTimer>(titleTimer)](const ObjectContext::Changes &) {
            if (timer)
                timer->start();
        });
    }
    updateWindowTitle();
    windowControllerDidLoadNib();
}

void MyDocument::updateWindowTitle()
{
    if (!m_mainWindow)
        return;
    // "[*]" is where the desktop's mark of unsaved changes goes while the window is modified.
    m_mainWindow->setWindowTitle(displayName() + QStringLiteral("[*]"));
    m_mainWindow->setWindowModified(isDocumentEdited());
}

void MyDocument::windowControllerDidLoadNib()
{
    m_mainWindow->showToolbar();
    if (!m_fileURL.isEmpty() && windowForSheet() == m_mainWindow.get()) {
        const QRect frame =
            rectFromString(UserDefaults::standard().string(windowPositionKeyForPath(m_fileURL)));
        if (frame.isValid()) {
            m_mainWindow->setGeometry(frame);
            if (UserDefaults::standard().boolean(windowMaximizedKeyForPath(m_fileURL)))
                m_mainWindow->setWindowState(m_mainWindow->windowState() | Qt::WindowMaximized);
            return;
        }
    }
    centre(m_mainWindow.get());
    cascadeFromOtherWindows();
}

void MyDocument::cascadeFromOtherWindows()
{
    if (!m_controller)
        return;
    QList<QWidget *> others;
    for (const MyDocument *document : m_controller->documents()) {
        if (document != this && document->mainWindow() && document->mainWindow()->isVisible())
            others.append(document->mainWindow());
    }
    cascade(m_mainWindow.get(), others);
}

void MyDocument::showWindows()
{
    makeWindowControllers();
    const bool firstShow = !m_mainWindow->isVisible();
    m_mainWindow->show();
    // The window system may move a window as it shows it: the corners compare once all are shown.
    if (firstShow && m_fileURL.isEmpty())
        cascadeFromOtherWindows();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

QWidget *MyDocument::windowForSheet() const
{
    QWidget *key = QApplication::activeWindow();
    if (key && key == m_mainWindow.get())
        return key;
    for (const std::unique_ptr<PathPaneDeferedWindowController> &defered : m_deferedWindows) {
        if (key && key == static_cast<QWidget *>(defered->window()))
            return key;
    }
    for (const std::unique_ptr<QWidget> &editor : m_windowControllers) {
        if (key && key == editor.get())
            return key;
    }
    return m_mainWindow.get();
}

void MyDocument::newPathPaneDeferedWindowForFunctionPaneDescription(
    const std::shared_ptr<FunctionPaneDescription> &description)
{
    auto defered = std::make_unique<PathPaneDeferedWindowController>(description, this);
    PathPaneDeferedWindowController *made = defered.get();
    connect(made, &PathPaneDeferedWindowController::windowClosed, this, [this, made] {
        // Released after the close has run its course.
        QTimer::singleShot(0, this, [this, made] {
            std::erase_if(m_deferedWindows, [made](const auto &window) { return window.get() == made; });
        });
    });
    if (QWidget *from = windowForSheet()) {
        // 32 points right of and below the window it came from, at the same size.
        made->window()->setGeometry(from->geometry().translated(32, 32));
    }
    made->synchronizeWindowTitleWithDocumentName();
    m_deferedWindows.push_back(std::move(defered));
    made->showWindow();
}

bool MyDocument::canCloseDocument()
{
    if (m_closeApproved || !isDocumentEdited() || !m_controller)
        return true;
    // Quitting asks about each open tree in turn: the question names the one it is about.
    const int answer = m_controller->runAlert(
        {QStringLiteral("_MyDocument_UnsavedChangesMessageText"),
         QStringLiteral("_MyDocument_UnsavedChangesInformativeText"),
         {QStringLiteral("_MyDocument_SaveButton"), QStringLiteral("_MyDocument_DontSaveButton"),
          QStringLiteral("_Common_CancelButton")},
         {},
         {displayName()}});
    if (answer == 0)
        return saveDocument(nullptr);
    return answer == 1;
}

void MyDocument::windowDidClose()
{
    if (!m_controller)
        return;
    // The window is still inside its close; the document (and the window with it) goes afterwards,
    // unless something else released it in the meantime.
    QTimer::singleShot(0, m_controller, [controller = m_controller, self = QPointer<MyDocument>(this)] {
        if (self)
            controller->removeDocument(self);
    });
}

QWidget *MyDocument::addWindowController(std::unique_ptr<QWidget> window)
{
    if (!window)
        return nullptr;
    QWidget *made = window.get();
    m_windowControllers.push_back(std::move(window));
    made->show();
    made->raise();
    made->activateWindow();
    return made;
}

QWidget *MyDocument::newChartEditorForDrawplane(std::unique_ptr<Drawplane> layer, SavedChart *savedChart)
{
    const ShellRegistry::ChartEditorFactory &factory = ShellRegistry::chartEditorFactory();
    if (!factory || !layer)
        return nullptr;
    return addWindowController(factory(*this, std::move(layer), savedChart));
}

QWidget *MyDocument::newReportEditorForHTMLString(const QString &html, SavedReport *savedReport)
{
    const ShellRegistry::ReportEditorFactory &factory = ShellRegistry::reportEditorFactory();
    if (!factory)
        return nullptr;
    return addWindowController(factory(*this, html, savedReport));
}

void MyDocument::removeWindowController(QWidget *window)
{
    // The window may be inside its own close: it goes once that has run its course.
    QTimer::singleShot(0, this, [this, window] {
        std::erase_if(m_windowControllers, [&window](const auto &editor) { return editor.get() == window; });
    });
}
