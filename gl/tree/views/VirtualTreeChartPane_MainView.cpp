/*
 * Creates the 3D view and stands between it and the pane. Settings and document reach the view
 * through the nested host, layout reports go straight to the pane, and box events come back here
 * as delegate calls. A click is passed on only once the box's person has been found in this sub
 * view's own context. Removal and destruction both stop the layout run.
 */
#include "gl/tree/views/VirtualTreeChartPane_MainView.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/ObjectContext.h"

#include <QSizeF>

VirtualTreeChartPane_MainView::VirtualTreeChartPane_MainView() = default;

VirtualTreeChartPane_MainView::~VirtualTreeChartPane_MainView()
{
    // The view may outlive this controller in its frame for a moment: it must not call back.
    if (m_view) {
        // Layout stops first, then the pointers are cleared. The host is a member of this object,
        // so a view that kept it would point at freed memory.
        m_view->stopThreadedAlign();
        m_view->setDelegate(nullptr);
        m_view->setHostSubViewController(nullptr);
        m_view->setAlignmentNotificationTarget(nullptr);
    }
}

QString VirtualTreeChartPane_MainView::subViewDisplayName()
{
    return localizedString(QStringLiteral("_VirtualTreeChartPane_MainViewName"));
}

QVariant VirtualTreeChartPane_MainView::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(300, 300));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *VirtualTreeChartPane_MainView::buildContentView(const QString &)
{
    auto *view = new VirtualTree_3DView;
    view->setObjectName(QStringLiteral("virtualTree3DView"));
    // Host and notification target are set before rebuild(), so that work started there already
    // finds them. The delegate follows afterwards, so no box event arrives during the build.
    view->setHostSubViewController(&m_host);
    m_view = view;
    view->setAlignmentNotificationTarget(functionPane());
    view->setAlignmentNotificationStartSelector("alignmentDidStart");
    view->setAlignmentNotificationEndSelector("alignmentDidEnd");
    view->rebuild();
    view->setDelegate(this);
    setFirstKeyView(view);
    setLastKeyView(view);
    return view;
}

void VirtualTreeChartPane_MainView::subViewWillBeRemoved()
{
    if (m_view)
        m_view->stopThreadedAlign();
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}

void VirtualTreeChartPane_MainView::boxHovered(VirtualTree_Person *box, VirtualTree_Person *previousBox)
{
    // Runs for a null box too, when the pointer has left the boxes. The previous box is cleared
    // last, so the two arguments must differ.
    if (m_view)
        m_view->subHighlightboxesForBox(box, 1);
    if (box)
        box->setHighlighted(true);
    if (previousBox)
        previousBox->setHighlighted(false);
}

VirtualTreeChartPane *VirtualTreeChartPane_MainView::treePane() const
{
    return dynamic_cast<VirtualTreeChartPane *>(functionPane());
}

Person *VirtualTreeChartPane_MainView::contextPerson(const VirtualTree_Person *box) const
{
    ObjectContext *context = managedObjectContext();
    if (!box || !box->person() || !context)
        return nullptr;
    // Looks the person up by object ID instead of using the box's own pointer, which may belong to
    // another context. An object of another class gives nullptr.
    return dynamic_cast<Person *>(context->objectWithID(box->person()->objectID()));
}

void VirtualTreeChartPane_MainView::boxClicked(VirtualTree_Person *box)
{
    VirtualTreeChartPane *pane = treePane();
    if (Person *person = contextPerson(box); person && pane)
        pane->main3DViewSelectedPerson(person);
}

void VirtualTreeChartPane_MainView::boxDoubleClicked(VirtualTree_Person *box)
{
    VirtualTreeChartPane *pane = treePane();
    if (Person *person = contextPerson(box); person && pane)
        pane->main3DViewDoubleClickedPerson(person);
}

QVariant VirtualTreeChartPane_MainView::Host::valueForKey(const QString &key) const
{
    const BaseFunctionPaneController *pane = m_owner.functionPane();
    // Asks the pane on each call and keeps no copy, so a changed setting is seen at once. Without
    // a pane the value is invalid.
    return pane ? pane->valueForKey(key) : QVariant();
}

ObjectContext *VirtualTreeChartPane_MainView::Host::managedObjectContext() const
{
    return m_owner.managedObjectContext();
}
