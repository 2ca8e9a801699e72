#pragma once
// The "Virtual Tree" pane in the real main window of the sample document, with a family of our own
// last in name order: Zack Zyx with two wives, Zara with the children Zed and Zoe, and Zita.

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "gl/tree/views/VirtualTreeChartPane.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

class TreePaneWindowFixture : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // Our own family, last in name order, its man first: a man with two wives, two children from
        // the first.
        zeno = person(u"Zack"_qs, u"Zyx"_qs, false);
        zara = person(u"Zara"_qs, u"Zyx"_qs, true);
        zita = person(u"Zita"_qs, u"Zyx"_qs, true);
        zed = person(u"Zed"_qs, u"Zyx"_qs, false);
        zoe = person(u"Zoe"_qs, u"Zyx"_qs, true);
        family(zeno, zara, {zed, zoe});
        family(zeno, zita, {});
    }
    Person *person(const QString &first, const QString &last, bool female)
    {
        Person *created = ContextOperations::createNewPerson(context());
        created->setFirstName(first);
        created->setLastName(last);
        created->setIsFemale(female);
        return created;
    }
    void family(Person *man, Person *woman, const QList<Person *> &children)
    {
        const Result<Family *> created = ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
            context(), man, woman, children);
        ASSERT_TRUE(created.ok()) << qPrintable(created.error());
    }

    VirtualTreeChartPane *openFromSidebar()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_VirtualTreeChartPaneName"_qs));
        auto *pane = dynamic_cast<VirtualTreeChartPane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    static bool waitForLayout(VirtualTree_3DView *view)
    {
        return WidgetTest::waitUntil([view] { return !view->isAligning(); }, 120000);
    }
    static GLEngineVertex at(VirtualTree_3DView *view, const Person *p)
    {
        return *view->personBoxForPerson(p)->targetPosition();
    }
    // The bottom-bar button of the shown pane with that tool tip.
    ButtonBarButton *barButtonWithToolTip(const QString &toolTipKey) const
    {
        const QString toolTip = localizedString(toolTipKey);
        for (ButtonBarButton *button : path()->bottomButtonBar()->findChildren<ButtonBarButton *>())
            if (button->toolTip() == toolTip && button->isVisible())
                return button;
        return nullptr;
    }
    template <typename T> T *optionControl(VirtualTreeChartPane *pane, const QString &key)
    {
        return pane->optionsView() ? pane->optionsView()->findChild<T *>(key) : nullptr;
    }

    Person *zeno = nullptr, *zara = nullptr, *zita = nullptr, *zed = nullptr, *zoe = nullptr;
};
