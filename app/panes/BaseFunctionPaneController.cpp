/*
 * Gives the neutral answers of a pane whose subclass overrides nothing, and does the real work in
 * two places: filling the container's bottom bar once the interface is loaded, and building the
 * help bar above the content. Both rest on state set earlier: the description comes from the
 * constructor, the container from setPathPaneContainerController. The container therefore has to
 * be assigned before nibDidLoad, or the bar is left unfilled. A content view that is a
 * PaneContentView also takes part in the bar and receives the pane's events.
 */
#include "app/panes/BaseFunctionPaneController.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/HelpBar.h"
#include "app/panes/PaneContentView.h"
#include "app/panes/PathPaneContainerController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/UserDefaults.h"

#include <QWidget>

BaseFunctionPaneController::BaseFunctionPaneController(std::shared_ptr<FunctionPaneDescription> description)
    : m_description(std::move(description))
{
}

BaseFunctionPaneController::~BaseFunctionPaneController() = default;

void BaseFunctionPaneController::setPathPaneContainerController(PathPaneContainerController *container)
{
    // Stored before the hook runs, so an override of didAssignPathPaneContainerController can
    // already use the container. Null just clears the pointer.
    m_pathPaneContainerController = container;
    if (container)
        didAssignPathPaneContainerController();
}

QString BaseFunctionPaneController::displayNameWithDescription(const FunctionPaneDescription &)
{
    return QStringLiteral("No Display Name has been set");
}

QImage BaseFunctionPaneController::displayIconWithDescription(const FunctionPaneDescription &)
{
    return {};
}

bool BaseFunctionPaneController::displayLoadingScreenPriorToOpen()
{
    return false;
}

ManagedObject *BaseFunctionPaneController::objectToObserveForDisplayNameChange() const
{
    return nullptr;
}

QStringList BaseFunctionPaneController::keysForObjectToObserveForDisplayNameChange() const
{
    return {};
}

void BaseFunctionPaneController::didAssignPathPaneContainerController() {}

void BaseFunctionPaneController::populateBottomButtonBar(ButtonBar *) {}

bool BaseFunctionPaneController::showAvailableSubViewsPopUpButtonIfAvailable() const
{
    return true;
}

void BaseFunctionPaneController::nibDidLoad()
{
    // Without a container there is no bar to fill, but the rest of the set-up still runs.
    ButtonBar *bar =
        m_pathPaneContainerController ? m_pathPaneContainerController->bottomButtonBar() : nullptr;
    if (bar) {
        bar->beginPopulating();
        // Reserved before any control is added: with the bar's own gap of 8, the first right-side
        // control ends 12 + 8 = 20 points from the right end.
        bar->addEmtpySpace(12, true);
        // A content view that arranges sub views adds its buttons before the pane does.
        if (auto *content = dynamic_cast<PaneContentView *>(contentView()))
            content->populateBottomButtonBar(bar);
        populateBottomButtonBar(bar);
        bar->endPopulating();
    }
    NibLoadingPaneController::nibDidLoad();
    if (QWidget *first = firstResponderAfterNibDidLoad())
        first->setFocus(Qt::OtherFocusReason);
}

bool BaseFunctionPaneController::outerScrollViewForPane() const
{
    return false;
}

bool BaseFunctionPaneController::automaticallyHideScrollBarsOnOuterScrollViewForPane() const
{
    return true;
}

int BaseFunctionPaneController::pathPaneBackgroundMode() const
{
    return 0;
}

bool BaseFunctionPaneController::handleEvent(QEvent *event)
{
    // The cast also gives null when there is no content view, and the event then counts as not
    // handled.
    if (auto *content = dynamic_cast<PaneContentView *>(contentView()))
        return content->handleEvent(event);
    return false;
}

QWidget *BaseFunctionPaneController::firstResponderAfterNibDidLoad() const
{
    return nullptr;
}

QWidget *BaseFunctionPaneController::viewForPrinting() const
{
    return nullptr;
}

BaseFunctionPaneController::Pagination BaseFunctionPaneController::horizontalPagination() const
{
    return FitPagination;
}

BaseFunctionPaneController::Pagination BaseFunctionPaneController::verticalPagination() const
{
    return FitPagination;
}

QWidget *BaseFunctionPaneController::topBarAboveContentView()
{
    if (UserDefaults::standard().integer(QStringLiteral("showHelpBars")) == 0)
        return nullptr;
    // A missing description yields an invalid value, which leaves by the same exit as an absent or
    // empty help text.
    const QVariant help =
        m_description ? m_description->localFunctionPaneAttributes().value(QStringLiteral("topBarHelpString"))
                      : QVariant();
    if (!help.isValid() || help.toString().isEmpty())
        return nullptr;
    return new HelpBar(help.toString(), 32);
}
