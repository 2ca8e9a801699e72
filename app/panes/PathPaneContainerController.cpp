/*
 * Keeps a path of pane descriptions and shows its last one as the live pane. The path operations
 * edit the list and then call rebuildPanes, which retires the old pane, builds a new one, places
 * it in the scroll view or the plain container and then brings the path bar, background and
 * printing state into line. Clicks in the path bar come back through the didClick methods and end
 * in the same operations. No null may enter the list, because a rebuild dereferences its last
 * element unchecked. The view's parts can disappear before the controller, so they are tested
 * before use.
 */
#include "app/panes/PathPaneContainerController.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneBackgroundView.h"
#include "app/panes/PathPaneContainerWindow.h"
#include "model/BaseObject.h"
#include "model/FunctionPaneDescription.h"
#include "platform/controllers/KeyPathObserver.h"
#include "platform/foundation/ArrayAdditions.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The loading screen's spinning indicator: twelve spokes turning while the pane is built.
class LoadingIndicator final : public QWidget {
public:
    explicit LoadingIndicator(QWidget *parent) : QWidget(parent)
    {
        resize(32, 32);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The step runs from 0 to 11 and wraps; at 80 ms a step, one full turn takes about a
            // second.
            m_step = (m_step + 1) % 12;
            update();
        });
        m_timer.start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            painter.save();
            painter.rotate(30.0 * i);
            // Opacity grows with the distance from the current step. With m_step 3, spoke 3 gives
            // 0 and is faintest at 0.15, while spoke 2 gives (2 - 3 + 12) % 12 = 11 and is fully
            // opaque. Adding 12 keeps the dividend from going negative, where % would give a
            // negative remainder.
            const double alpha = 0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0);
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, alpha), 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -7), QPointF(0, -14));
            painter.restore();
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

// The element after (or before) the object, wrapping around; invalid when the object is not there.
QVariant neighbourInList(const QVariantList &list, const QVariant &object, int step)
{
    // Elements match when they hold the same object, so the comparison is between the objects
    // taken out of the variants and not between the variants.
    const auto sameObject = [](const QVariant &element, const QVariant &wanted) {
        return KeyValueCoding::fromVariant(element) == KeyValueCoding::fromVariant(wanted);
    };
    const std::optional<QVariant> neighbour =
        step > 0 ? ArrayAdditions::nextObjectForObject(list, object, sameObject)
                 : ArrayAdditions::previousObjectForObject(list, object, sameObject);
    return neighbour.value_or(QVariant());
}

} // namespace

PathPaneContainerController::PathPaneContainerController(PaneDocument *document) : m_document(document) {}

PathPaneContainerController::~PathPaneContainerController()
{
    // Deletes the pane at once: a deferred deletion would let it outlive this controller, which it
    // was given as its container.
    retireCurrentPane(false);
    m_functionPaneDescriptions.clear();
}

QWidget *PathPaneContainerController::view()
{
    // The first call runs a complete rebuild, so it also counts in rebuildCount and emits
    // pathChanged.
    if (!nibHasBeenLoaded())
        rebuildPanes(); // builds the interface; the start screen for an empty path
    return contentView();
}

ButtonBar *PathPaneContainerController::bottomButtonBar() const
{
    return m_bottomButtonBar;
}
PathControl *PathPaneContainerController::pathControl() const
{
    return m_pathControl;
}
PathPaneBackgroundView *PathPaneContainerController::backgroundView() const
{
    return m_backgroundView;
}
QScrollArea *PathPaneContainerController::scrollViewForCurrentPane() const
{
    return m_scrollViewForCurrentPane;
}
QWidget *PathPaneContainerController::viewForCurrentPane() const
{
    return m_viewForCurrentPane;
}
QWidget *PathPaneContainerController::progressIndicator() const
{
    return m_progressIndicator;
}

QString PathPaneContainerController::nibName() const
{
    return QStringLiteral("PathPaneContainerView.nib");
}

QWidget *PathPaneContainerController::buildInterface(const QString &name)
{
    if (name != nibName())
        return nullptr;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("PathPaneContainerView"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pathControl = new PathControl(content);
    m_pathControl->setDelegate(this);
    layout->addWidget(m_pathControl);

    m_backgroundView = new PathPaneBackgroundView(content);
    auto *paneLayout = new QVBoxLayout(m_backgroundView);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    // Both pane views are transparent, so the background shows wherever a pane leaves room.
    m_scrollViewForCurrentPane = new QScrollArea(m_backgroundView);
    m_scrollViewForCurrentPane->setFrameShape(QFrame::NoFrame);
    m_scrollViewForCurrentPane->setWidgetResizable(true);
    m_scrollViewForCurrentPane->setAutoFillBackground(false);
    m_scrollViewForCurrentPane->viewport()->setAutoFillBackground(false);
    m_scrollViewForCurrentPane->hide();
    paneLayout->addWidget(m_scrollViewForCurrentPane, 1);
    m_viewForCurrentPane = new QWidget(m_backgroundView);
    m_viewForCurrentPane->setObjectName(QStringLiteral("viewForCurrentPane"));
    paneLayout->addWidget(m_viewForCurrentPane, 1);
    layout->addWidget(m_backgroundView, 1);

    m_bottomButtonBar = new ButtonBar(content);
    m_bottomButtonBar->setDrawBlackLineAtBottom(false);
    m_bottomButtonBar->setFixedHeight(26);
    layout->addWidget(m_bottomButtonBar);

    // The filter lets eventFilter notice when the content is put into a window.
    content->installEventFilter(this);
    content->resize(600, 400);
    return content;
}

bool PathPaneContainerController::eventFilter(QObject *watched, QEvent *event)
{
    // The event arrives after the parent has changed, so window() already gives the new top-level
    // widget.
    if (watched == contentView() && event->type() == QEvent::ParentChange)
        tellWindow();
    return NibLoadingPaneController::eventFilter(watched, event);
}

void PathPaneContainerController::contentViewDidAddToSuperView()
{
    NibLoadingPaneController::contentViewDidAddToSuperView();
    tellWindow();
}

void PathPaneContainerController::tellWindow()
{
    if (!contentView())
        return;
    // In any other kind of window the cast gives null and nobody is told.
    if (auto *window = qobject_cast<PathPaneContainerWindow *>(contentView()->window()))
        window->setPathPaneContainerController(this);
}

void PathPaneContainerController::appendFunctionPaneWithFunctionPaneDescription(
    const std::shared_ptr<FunctionPaneDescription> &description)
{
    if (!description)
        return;
    m_functionPaneDescriptions.append(description);
    rebuildPanes();
}

void PathPaneContainerController::replaceFunctionPaneWithFunctionPaneDescription(
    const std::shared_ptr<FunctionPaneDescription> &description)
{
    if (m_functionPaneDescriptions.isEmpty())
        return;
    replaceFunctionPaneAtIndex(int(m_functionPaneDescriptions.size()) - 1, description);
}

void PathPaneContainerController::replaceFunctionPaneAtIndex(
    int index, const std::shared_ptr<FunctionPaneDescription> &description)
{
    if (!description || index < 0 || index >= m_functionPaneDescriptions.size())
        return;
    // Every replacement rebuilds, even below the top of the path: the pane on screen is then made
    // anew from its unchanged description.
    m_functionPaneDescriptions[index] = description;
    rebuildPanes();
}

bool PathPaneContainerController::removeLastFunctionPane()
{
    // The first description always stays, so closing panes can't empty the path.
    if (m_functionPaneDescriptions.size() < 2)
        return false;
    m_functionPaneDescriptions.removeLast();
    rebuildPanes();
    return true;
}

void PathPaneContainerController::removeFunctionPaneAtIndex(int index)
{
    if (index < 0 || index >= m_functionPaneDescriptions.size())
        return;
    // If the list holds the last reference, the description is destroyed only when this function
    // returns, not in the middle of removeAt while the list is changing.
    const std::shared_ptr<FunctionPaneDescription> keptUntilTheCallEnds = m_functionPaneDescriptions[index];
    m_functionPaneDescriptions.removeAt(index);
}

void PathPaneContainerController::removeAllFunctionPanesToIndex(int index)
{
    // With four descriptions and index 1, the last two go and 0 and 1 stay. With index 3 nothing
    // lies above it, so the call returns without a rebuild.
    if (index < 0 || m_functionPaneDescriptions.size() <= index + 1)
        return;
    while (m_functionPaneDescriptions.size() > index + 1)
        m_functionPaneDescriptions.removeLast();
    rebuildPanes();
}

void PathPaneContainerController::setPanesWithFunctionPaneDescriptions(const Path &descriptions)
{
    m_functionPaneDescriptions = descriptions;
    // Nulls are dropped here, as the append and replace operations refuse them, so that the
    // rebuild can rely on a valid last element.
    m_functionPaneDescriptions.removeAll(nullptr);
    rebuildPanes();
}

void PathPaneContainerController::flushAllPanes()
{
    // Only the pane and the list go; the path bar and background are not updated here, since no
    // rebuild follows.
    removeCurrentPane();
    m_functionPaneDescriptions.clear();
    Q_EMIT pathChanged();
}

bool PathPaneContainerController::handleEvent(QEvent *event)
{
    return m_currentPaneController && m_currentPaneController->handleEvent(event);
}

void PathPaneContainerController::rebuildPanes()
{
    // A pane that changes the path while it is being made (a chooser going straight on to its only
    // record) gets its change shown once the pane in the making is in place.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuilding = true;
    do {
        // Cleared before the pass, so that a request made during the pass survives until the loop
        // condition. If a chooser appends its only record while being made, the nested call just
        // sets the flag, and a second pass retires the chooser and builds the record's pane. The
        // loop ends with the first pass that leaves the path alone.
        m_rebuildAgain = false;
        rebuildPanesOnce();
    } while (m_rebuildAgain);
    m_rebuilding = false;
}

void PathPaneContainerController::rebuildPanesOnce()
{
    if (!nibHasBeenLoaded())
        loadNib();
    ++m_rebuildCount;
    // The old pane must go before the new one is placed: retiring it empties the bottom bar, which
    // would otherwise take the new pane's buttons along.
    removeCurrentPane();
    if (!m_functionPaneDescriptions.isEmpty()) {
        // This copy keeps the description alive even if the pane in the making replaces or removes
        // it from the path.
        const std::shared_ptr<FunctionPaneDescription> description = m_functionPaneDescriptions.last();
        displayLoadingScreenIfNecessaryForFunctionPaneDescription(*description);
        std::unique_ptr<BaseFunctionPaneController> pane = functionPaneForDescription(description);
        if (pane) {
            // Set before the pane is put into a view, so that it can already reach its container
            // while being placed.
            pane->setPathPaneContainerController(this);
            if (pane->outerScrollViewForPane() && m_scrollViewForCurrentPane) {
                const Qt::ScrollBarPolicy policy = pane->automaticallyHideScrollBarsOnOuterScrollViewForPane()
                                                       ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOn;
                m_scrollViewForCurrentPane->setHorizontalScrollBarPolicy(policy);
                m_scrollViewForCurrentPane->setVerticalScrollBarPolicy(policy);
                m_scrollViewForCurrentPane->show();
                m_scrollViewForCurrentPane->viewport()->setCursor(Qt::ArrowCursor);
                m_viewForCurrentPane->hide();
                pane->addAsSubViewToScrollView(m_scrollViewForCurrentPane);
            } else if (m_viewForCurrentPane) {
                pane->addAsSubViewToContainerView(m_viewForCurrentPane);
                m_scrollViewForCurrentPane->hide();
                m_viewForCurrentPane->show();
            }
            // The pane becomes current only once it is in place; until then
            // currentPaneController() answers nullptr and handleEvent() false.
            m_currentPaneController = std::move(pane);
            addObserverForDisplayNameForPane(m_currentPaneController.get());
        }
        // Runs even when no pane could be made, so that the indicator doesn't stay behind.
        removeLoadingScreenIfNecessary();
    } else if (m_scrollViewForCurrentPane) {
        m_scrollViewForCurrentPane->hide();
    }
    if (m_pathControl)
        m_pathControl->setFunctionPaneDescriptions(m_functionPaneDescriptions);
    if (m_backgroundView)
        m_backgroundView->setBackgroundMode(m_currentPaneController
                                                ? m_currentPaneController->pathPaneBackgroundMode()
                                                : PathPaneBackgroundView::StartScreen);
    if (contentView())
        contentView()->update();
    updatePrintingToolbarIcon();
    // Emitted once for each pass and while m_rebuilding is still set, so a slot that changes the
    // path causes another pass rather than a nested rebuild.
    Q_EMIT pathChanged();
}

void PathPaneContainerController::removeCurrentPane()
{
    retireCurrentPane(true);
}

void PathPaneContainerController::retireCurrentPane(bool deferDeletion)
{
    if (!m_currentPaneController)
        return;
    // Taken out of the member first: code called while the pane is leaving finds no current pane,
    // and a nested call returns at the check above.
    std::unique_ptr<BaseFunctionPaneController> pane = std::move(m_currentPaneController);
    removeObserverForDisplayNameForPane(pane.get());
    if (m_scrollViewForCurrentPane && m_scrollViewForCurrentPane->widget())
        m_scrollViewForCurrentPane->widget()->resize(1, 1);
    pane->removeFromSuperView();
    // The pane is usually the one changing the path (a list opening an editor from its own event
    // handler or bottom-bar button): it is off screen now and deleted once that call has returned
    // to the event loop, before the buttons it may still point to.
    if (deferDeletion)
        pane.release()->deleteLater();
    if (m_bottomButtonBar)
        m_bottomButtonBar->flush();
}

void PathPaneContainerController::displayLoadingScreenIfNecessaryForFunctionPaneDescription(
    const FunctionPaneDescription &description)
{
    // Panes get a loading screen only if their class is registered, supplies the callback and the
    // callback answers true.
    const FunctionPaneClass *paneClass = FunctionPaneRegistry::classNamed(description.functionPaneName());
    if (!paneClass || !paneClass->displayLoadingScreenPriorToOpen ||
        !paneClass->displayLoadingScreenPriorToOpen())
        return;
    QWidget *content = contentView();
    if (!content)
        return;
    if (!m_progressIndicator) {
        m_progressIndicator = new LoadingIndicator(content);
        // Centres the 32 pixel indicator by subtracting half its size: in a content of 600 by 400
        // it lands at 284, 184.
        m_progressIndicator->move(qRound(content->width() * 0.5) - 16, qRound(content->height() * 0.5) - 16);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_progressIndicator->show();
        m_progressIndicator->raise();
    }
    if (m_scrollViewForCurrentPane)
        m_scrollViewForCurrentPane->hide();
    if (m_backgroundView)
        m_backgroundView->setBackgroundMode(PathPaneBackgroundView::Standard);
    // Drawn now: the slow pane is built on this thread right after.
    content->repaint();
}

void PathPaneContainerController::removeLoadingScreenIfNecessary()
{
    // Deleting the widget also resets the QPointer, so the next loading screen makes a new
    // indicator; with none present this does nothing.
    delete m_progressIndicator;
}

void PathPaneContainerController::addObserverForDisplayNameForPane(BaseFunctionPaneController *pane)
{
    ManagedObject *object = pane->objectToObserveForDisplayNameChange();
    if (!object || !object->context())
        return;
    // Remembered because the tokens collected below can only be given back to the context that
    // issued them.
    m_displayNameContext = object->context();
    for (const QString &key : pane->keysForObjectToObserveForDisplayNameChange()) {
        // A plain key such as "name" is observed through the context and leaves a token; a dotted
        // one such as "man.fullName" gets its own KeyPathObserver. Both only refresh the path bar.
        if (key.contains(QLatin1Char('.'))) {
            auto observer = std::make_unique<KeyPathObserver>();
            observer->observe(object, key, [this] {
                if (m_pathControl)
                    m_pathControl->updatePath();
            });
            m_displayNamePathObservers.push_back(std::move(observer));
            continue;
        }
        m_displayNameObservations.append(
            object->context()->addObserver(object, key, [this](ManagedObject *, const QString &) {
                if (m_pathControl)
                    m_pathControl->updatePath();
            }));
    }
}

void PathPaneContainerController::removeObserverForDisplayNameForPane(BaseFunctionPaneController *)
{
    // The context may be gone before the pane (a document closing); then so are its observations.
    if (m_displayNameContext) {
        for (quint64 token : std::as_const(m_displayNameObservations))
            m_displayNameContext->removeObserver(token);
    }
    // Cleared even if the context is gone, so that old tokens are never handed to the next pane's
    // context.
    m_displayNameObservations.clear();
    m_displayNamePathObservers.clear();
    m_displayNameContext = nullptr;
}

void PathPaneContainerController::updatePrintingToolbarIcon()
{
    QWidget *bar = m_pathControl;
    // The window is found through the path bar; printing is enabled only if the live pane offers a
    // view to print.
    if (auto *window = bar ? qobject_cast<PathPaneContainerWindow *>(bar->window()) : nullptr)
        window->setPrintingEnabled(m_currentPaneController && m_currentPaneController->viewForPrinting());
}

void PathPaneContainerController::didClickPathAtIndex(int index)
{
    removeAllFunctionPanesToIndex(index);
}

void PathPaneContainerController::didClickOnCloseButton()
{
    // With a single description left the click is ignored silently.
    if (m_functionPaneDescriptions.size() >= 2)
        removeLastFunctionPane();
}

void PathPaneContainerController::didClickOnDeferButton()
{
    // The deferred window gets the same shared description; the path here stays as it is.
    if (!m_functionPaneDescriptions.isEmpty() && m_document)
        m_document->newPathPaneDeferedWindowForFunctionPaneDescription(m_functionPaneDescriptions.last());
}

void PathPaneContainerController::didClickOnBackButton()
{
    stepToSibling(QStringLiteral("previousObject"));
}

void PathPaneContainerController::didClickOnForwardButton()
{
    stepToSibling(QStringLiteral("nextObject"));
}

// Swaps the last description for that of its neighbour, leaving the path's length unchanged. With
// siblings A, B, C and B on screen, going forward opens C and gives it the same sibling list, with
// A as next by wrapping around and B as previous.
void PathPaneContainerController::stepToSibling(const QString &neighbourKey)
{
    if (m_functionPaneDescriptions.isEmpty())
        return;
    const QVariantMap &attributes = m_functionPaneDescriptions.last()->localFunctionPaneAttributes();
    const QVariantList siblings = attributes.value(QStringLiteral("forwardBackwardObjectsArray")).toList();
    const QVariant neighbour = attributes.value(neighbourKey);
    // Gives null when there is no neighbour or it isn't a BaseObject; the click then changes
    // nothing.
    const auto *object = dynamic_cast<const BaseObject *>(KeyValueCoding::fromVariant(neighbour));
    if (!object)
        return;
    std::shared_ptr<FunctionPaneDescription> next = object->objectEditFunctionPaneDescription();
    if (!next)
        return;
    // A reference, so the inserts change the description itself. They must come before the
    // replacement below, which builds the pane from it right away.
    QVariantMap &nextAttributes = next->localFunctionPaneAttributes();
    nextAttributes.insert(QStringLiteral("forwardBackwardObjectsArray"), siblings);
    nextAttributes.insert(QStringLiteral("nextObject"), neighbourInList(siblings, neighbour, +1));
    nextAttributes.insert(QStringLiteral("previousObject"), neighbourInList(siblings, neighbour, -1));
    replaceFunctionPaneAtIndex(int(m_functionPaneDescriptions.size()) - 1, next);
}
