// The options bubbles of the descendant chart, the genogram and the fan chart, used as a user uses
// them: the Options button opens the bubble, a control is changed with the keyboard, and the chart
// is built again from the new value, which the pane keeps as its preference.

#include "ChartTestSupport.h"

#include "app/panes/ButtonBarButton.h"
#include "charts/views/BaseChartFunctionPaneController.h"
#include "charts/views/FanChartPaneBox.h"
#include "drawing/objects/Drawplane.h"
#include "model/Family.h"
#include "model/Person.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTest>

using namespace Qt::StringLiterals;

class ChartOptionsBubbleTest : public ChartWindowTest {};

TEST_F(ChartOptionsBubbleTest, EachNewChartRebuildsFromItsBubblesControls)
{
    struct Case {
        const char *pane;
        const char *key;   // the option and the object name of its control
        const char *typed; // what the user types into it
        int stored;        // the preference it leaves
        const char *screen;
    };
    const Case cases[] = {
        {"DescendantChartPane", "generationsCount", "0", 0, "descendant-chart-options"},
        {"GenogramChartPane", "generationsCount", "2", 2, "genogram-options"},
        {"FanChartPane", "generations", "1", 1, "fan-chart-options"},
    };
    Family *family = familyWithChildrenAndAncestors();
    ASSERT_NE(family, nullptr);
    for (const Case &c : cases) {
        const QString paneName = QString::fromLatin1(c.pane);
        const bool fan = paneName == u"FanChartPane"_s;
        BaseChartFunctionPaneController *pane = fan ? openPane(paneName, u"personObject"_s, family->man())
                                                    : openPane(paneName, u"familyObject"_s, family);
        ASSERT_NE(pane, nullptr) << c.pane;
        const size_t before = pane->drawplane()->objects().size();
        ASSERT_GT(before, 0u) << c.pane;
        ASSERT_NE(pane->optionsButton(), nullptr) << c.pane;
        QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
        settle();
        QWidget *options = pane->optionsView();
        ASSERT_NE(options, nullptr) << c.pane;
        ASSERT_TRUE(options->isVisible()) << c.pane;
        auto *control = options->findChild<QAbstractSpinBox *>(QString::fromLatin1(c.key));
        ASSERT_NE(control, nullptr) << c.pane << " " << c.key;
        control->setFocus();
        control->selectAll();
        QTest::keyClicks(control, QString::fromLatin1(c.typed));
        QTest::keyClick(control, Qt::Key_Return);
        QTRY_COMPARE(pane->rebuildPending(), false);
        EXPECT_EQ(pane->valueForKey(QString::fromLatin1(c.key)).toInt(), c.stored) << c.pane;
        EXPECT_NE(pane->drawplane()->objects().size(), before) << c.pane << " is built again";
        screenshotWithSheet(options->window(), QString::fromLatin1(c.screen));
        QTest::keyClick(options->window(), Qt::Key_Escape);
        settle();
    }
}

TEST_F(ChartOptionsBubbleTest, TheFanChoosesItsTypeAndStyleFromPopUps)
{
    Family *family = familyWithChildrenAndAncestors();
    ASSERT_NE(family, nullptr);
    BaseChartFunctionPaneController *pane = openPane(u"FanChartPane"_s, u"personObject"_s, family->man());
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(pane->optionsView(), nullptr);
    for (const QString &key : {u"type"_s, u"style"_s}) {
        auto *popUp = pane->optionsView()->findChild<QComboBox *>(key);
        ASSERT_NE(popUp, nullptr) << key.toStdString();
        ASSERT_EQ(popUp->count(), 2);
        EXPECT_EQ(popUp->currentIndex(), 0);
        popUp->setFocus();
        QTest::keyClick(popUp, Qt::Key_Down);
        QTRY_COMPARE(pane->rebuildPending(), false);
        EXPECT_EQ(pane->valueForKey(key).toInt(), 1) << key.toStdString();
    }
    // Descendants of the man, outlined: his children stand in the first ring, all segments white.
    int children = 0;
    for (const Family *own : family->man()->familiesWithPersonAsParent())
        children += int(own->allChildsInFamily().size());
    int firstRing = 0;
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        const auto *segment = dynamic_cast<const FanChartPaneBox *>(object.get());
        ASSERT_NE(segment, nullptr);
        firstRing += segment->level() == 1 ? 1 : 0;
        EXPECT_EQ(segment->colorProperty(u"fillColor"_s), QColor(Qt::white));
    }
    EXPECT_EQ(firstRing, children);
}
