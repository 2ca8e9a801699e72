/*
 * Shows a person's close relatives in an ExplorationView and turns a double click on one of them
 * into a further editor in the path of panes. Refreshing has two halves:
 * refreshExplorationViewContent posts a timer, and when it fires the pane is asked for its person,
 * which goes to refreshWithPerson. Double clicks come back through the view's delegate. When no
 * exploration view is available the content is a plain widget and m_explorationView stays null, so
 * the methods that use it test it first.
 */
#include "gl/exploration/views/SharedSubView_QuickNavigation.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PathPaneContainerController.h"
#include "editing/ObjectProtocols.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <QPointer>
#include <QSizeF>
#include <QTimer>

using namespace Qt::StringLiterals;

SharedSubView_QuickNavigation::SharedSubView_QuickNavigation() = default;

SharedSubView_QuickNavigation::~SharedSubView_QuickNavigation()
{
    if (m_explorationView) {
        m_explorationView->stopRendering();
        // The view belongs to the content widget and may still exist now; an empty delegate ends
        // its calls to this object.
        m_explorationView->setDelegate({});
    }
}

QString SharedSubView_QuickNavigation::subViewDisplayName()
{
    return localizedString(u"_SharedSubView_QuickNavigation"_s);
}

QVariant SharedSubView_QuickNavigation::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(200, 120));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *SharedSubView_QuickNavigation::buildContentView(const QString &)
{
    if (!ExplorationView::isAvailable())
        return new QWidget;
    auto *view = new ExplorationView;
    m_explorationView = view;
    // The delegate below receives only the double clicks the view leaves unhandled, so its own
    // jump has to be off for them to arrive.
    view->setJumpToOtherPersonsOnDoubleClick(false);
    view->setSelectsPersonsOnSingleClick(false);
    view->setParentsGenerationsLevel(1);
    view->setChildsGenerationsLevel(1);
    view->setShowNonDirectlyRelatedPersons(false);
    ExplorationView::Delegate delegate;
    QPointer<SharedSubView_QuickNavigation> self(this);
    delegate.unhandledDoubleClickOnPerson = [self](ExplorationViewPerson *card) {
        if (self)
            self->unhandledDoubleClickOnPerson(card);
    };
    view->setDelegate(std::move(delegate));
    setFirstKeyView(view);
    setLastKeyView(view);
    // This only posts the work; the view is filled after this method has returned it.
    refreshExplorationViewContent();
    return view;
}

void SharedSubView_QuickNavigation::subViewWillBeRemoved()
{
    if (m_explorationView)
        m_explorationView->stopRendering();
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}

void SharedSubView_QuickNavigation::refreshExplorationViewContent()
{
    QPointer<SharedSubView_QuickNavigation> self(this);
    // The pane may go after its document (its deletion is deferred): then nothing is shown.
    QPointer<ObjectContext> context(managedObjectContext());
    // The pane's person is read when the timer fires, so several refreshes in a row all show the
    // latest one. If there was no context at the time of the call, the view is left as it was.
    QTimer::singleShot(0, this, [self, context] {
        if (!self || !context)
            return;
        // A pane that does not implement the protocol gives a null provider, and the view is then
        // generated for no person.
        const auto *provider = dynamic_cast<const QuickNavigationObjectProtocol *>(self->functionPane());
        self->refreshWithPerson(provider ? provider->personForQuickNavigation() : nullptr);
    });
}

void SharedSubView_QuickNavigation::refreshWithPerson(Person *person)
{
    if (!m_explorationView)
        return;
    m_explorationView->generateViewForPerson(person);
    m_explorationView->centerView();
}

void SharedSubView_QuickNavigation::unhandledDoubleClickOnPerson(ExplorationViewPerson *card)
{
    // The start person is the one already being edited, so a double click on its card opens
    // nothing.
    if (!card || !m_explorationView || card == m_explorationView->getStartPerson())
        return;
    BaseFunctionPaneController *pane = functionPane();
    if (!pane || !pane->pathPaneContainerController() || !card->person() || card->person()->isDeleted())
        return;
    auto description = FunctionPaneDescription::create(u"EditPersonPane"_s, managedObjectContext());
    // The person is stored in the description before the pane is appended, because the description
    // is all that the new editor is handed.
    description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                      KeyValueCoding::toVariant(card->person()));
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
