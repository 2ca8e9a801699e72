/*
 * Creates the exploration view and wires it to the wizard pane through callbacks. The callbacks
 * hold the pane weakly, and on destruction this controller detaches the view, so neither side
 * calls into a dead object. Rendering is stopped both on removal and on destruction.
 */
#include "gl/exploration/views/FamilyWizardPane_ExplorationView.h"

#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"

#include <QPointer>
#include <QSizeF>

FamilyWizardPane_ExplorationView::FamilyWizardPane_ExplorationView() = default;

FamilyWizardPane_ExplorationView::~FamilyWizardPane_ExplorationView()
{
    // The view may outlive this controller in its frame for a moment: it must not call back.
    if (m_explorationView) {
        m_explorationView->stopRendering();
        m_explorationView->setDelegate({});
        m_explorationView->setPlusButtonAction({});
        m_explorationView->setManagedObjectContext(nullptr);
    }
}

QString FamilyWizardPane_ExplorationView::subViewDisplayName()
{
    return localizedString(QStringLiteral("_FamilyWizardPane_ExplorationViewName"));
}

QVariant FamilyWizardPane_ExplorationView::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(300, 300));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *FamilyWizardPane_ExplorationView::buildContentView(const QString &)
{
    // Without support for the view, an empty widget fills the frame. m_explorationView then stays
    // null, which is why the pane's explorationView() can return nullptr for an open sub view.
    if (!ExplorationView::isAvailable())
        return new QWidget;
    auto *view = new ExplorationView;
    m_explorationView = view;
    view->setManagedObjectContext(managedObjectContext());
    // Null when the sub view sits in another kind of pane; the callbacks then do nothing.
    QPointer<FamilyWizardPane> pane(dynamic_cast<FamilyWizardPane *>(functionPane()));
    ExplorationView::Delegate delegate;
    delegate.selectedPersonDidChange = [pane](ExplorationViewPerson *card) {
        if (pane)
            pane->selectedPersonDidChange(card);
    };
    delegate.generatedViewForPerson = [pane](ExplorationViewPerson *card) {
        if (pane)
            pane->generatedViewForPerson(card);
    };
    view->setDelegate(std::move(delegate));
    view->setPlusButtonAction([pane](ExplorationViewPerson *card) {
        if (pane)
            pane->plusButtonClicked(card);
    });
    setFirstKeyView(view);
    setLastKeyView(view);
    // The view is handed over directly, so this doesn't depend on the container already finding
    // this sub view by name.
    if (pane)
        pane->explorationViewDidLoad(view);
    return view;
}

void FamilyWizardPane_ExplorationView::subViewWillBeRemoved()
{
    // Rendering stops before the base class handles the removal, while the view is still in place.
    if (m_explorationView)
        m_explorationView->stopRendering();
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}
