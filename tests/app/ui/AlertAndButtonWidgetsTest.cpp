// The alert with tagged buttons and the floating list of option buttons.

#include "app/ui/AlertBoxWidget.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/FloatingWidgetWindow.h"
#include "tests/support/FloatingWidgetTestSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks the geometry, text handling and closing behaviour of two floating widgets, the alert and
// the option list. Tests build the widget on the stack, fill it with titles, text or actions and,
// where final layout or input matters, show it attached to the fixture's anchor view before
// measuring or sending events. Expected sizes are exact pixel numbers, with text measured in the
// widgets' own 10 point system font, so a layout change has to be matched here.
class AlertAndButtonWidgetsTest : public FloatingWidgetFixture {};

TEST_F(AlertAndButtonWidgetsTest, ButtonsLineUpFromTheRightFivePointsApart)
{
    AlertBoxWidget alert(300);
    const QStringList titles{u"Yes"_s, u"Somewhat longer"_s, u"No"_s};
    for (int i = 0; i < titles.size(); ++i)
        alert.addButtonWithTitle(titles[i], 10 + i);
    alert.showAttachedToView(anchorView(), QSize(-1, -1), 0);
    const int W = alert.contentView()->width();
    // Stops the test on a mismatch, since every button position below is counted back from this
    // width.
    ASSERT_EQ(W, 300);
    int right = W;
    for (QPushButton *button : alert.buttons()) {
        SCOPED_TRACE(button->text().toStdString());
        // QRect::right() is x + width - 1, hence the + 1. A first button 40 wide must end at 300
        // and start at 260, so the next must end at 255.
        EXPECT_EQ(button->geometry().right() + 1, right);
        EXPECT_EQ(button->height(), 20);
        EXPECT_EQ(button->geometry().bottom() + 1, alert.contentView()->height()) << "pinned to the bottom";
        right -= button->width() + 5;
    }
    EXPECT_LT(alert.buttons()[2]->x(), alert.buttons()[1]->x()) << "the first added is the rightmost";
}

TEST_F(AlertAndButtonWidgetsTest, TheAlertIsAsHighAsItsTextPlus75)
{
    AlertBoxWidget empty(300);
    empty.setAlertTextHeadline(u"Headline"_s);
    // The requested height of 500 must lose to the height computed from the text.
    empty.showAttachedToView(anchorView(), QSize(-1, 500), 0);
    EXPECT_EQ(empty.widgetWindow()->height(), 75) << "no text";

    AlertBoxWidget alert(300);
    alert.setAlertTextHeadline(u"New family"_s);
    alert.setAlertTextString(u"Which role should the person have in the new family? "_s.repeated(4));
    const int textHeight = alert.alertTextHeight();
    // Makes sure the sums below are tried on more than one line of text.
    EXPECT_GT(textHeight, QFontMetrics(BaseFloatingWidget::systemFont(10)).height()) << "the text wraps";
    alert.showAttachedToView(anchorView(), QSize(-1, -1), 0);
    EXPECT_EQ(alert.widgetWindow()->height(), textHeight + 75);
    EXPECT_EQ(alert.contentView()->height(), textHeight + 39);
    EXPECT_EQ(alert.headlineTextField()->geometry(), QRect(0, 0, 300, 20));
    // The text ends at 20 + textHeight - 1 = textHeight + 19, which leaves 20 of the content's
    // textHeight + 39 for the button row.
    EXPECT_EQ(alert.textField()->geometry(), QRect(0, 20, 300, textHeight - 1));
}

TEST_F(AlertAndButtonWidgetsTest, OutsideTextIsShownAsPlainText)
{
    AlertBoxWidget alert(300);
    alert.setAlertTextHeadline(u"<b>Anna</b>"_s);
    alert.setAlertTextString(u"<a href=\"x\">Smith</a> &amp;"_s);
    // A QLabel left on its default format guesses, and would render the tags as markup.
    EXPECT_EQ(alert.headlineTextField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert.textField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert.textField()->text(), u"<a href=\"x\">Smith</a> &amp;"_s);
}

TEST_F(AlertAndButtonWidgetsTest, TheTagTellsWhichButtonCommittedAndStaysMinusOneOtherwise)
{
    const struct {
        const char *way;
        int tag;
        int commits;
    } cases[] = {{"button", 2, 1}, {"escape", -1, 0}, {"close button", -1, 0}, {"click elsewhere", -1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        // A fresh alert for each case, so no tag carries over from an earlier click.
        AlertBoxWidget alert(300);
        int commits = 0;
        // Neither -1 nor a button's tag, so a value the action did not write can't pass for a real
        // one.
        int tagSeen = -5;
        alert.setCommitAction([&] {
            ++commits;
            tagSeen = alert.lastButtonClickedTag();
        });
        alert.addButtonWithTitle(u"First"_s, 1);
        QPushButton *second = alert.addButtonWithTitle(u"Second"_s, 2);
        alert.showAttachedToView(anchorView(), QSize(-1, -1), 0);
        const QString way = QString::fromLatin1(c.way);
        if (way == u"button"_s)
            QTest::mouseClick(second, Qt::LeftButton);
        else if (way == u"escape"_s)
            QTest::keyClick(second, Qt::Key_Escape);
        else if (way == u"close button"_s)
            QTest::mouseClick(alert.widgetWindow()->findChild<QWidget *>(u"closeButton"_s), Qt::LeftButton);
        else
            clickThroughWindow(anchorView(), QPoint(3, 3));
        EXPECT_FALSE(alert.isOpen());
        EXPECT_EQ(commits, c.commits);
        EXPECT_EQ(alert.lastButtonClickedTag(), c.tag);
        if (c.commits) {
            EXPECT_EQ(tagSeen, c.tag) << "the commit action reads the tag";
        }
    }
}

TEST_F(AlertAndButtonWidgetsTest, OptionButtonsStackAndTakeTheWidestTitle)
{
    ButtonsOptionsWidget options;
    EXPECT_EQ(options.title(), u"Options"_s) << "the standard title until one is set";
    options.setTitle(u"Add"_s);
    EXPECT_EQ(options.title(), u"Add"_s);
    int ran = 0;
    QPushButton *first = options.addButtonWithTitle(u"Ok"_s, QImage(), [&] { ran = 1; });
    EXPECT_EQ(options.contentView()->width(),
              std::max(50, QFontMetrics(BaseFloatingWidget::systemFont(10)).horizontalAdvance(u"Ok"_s) + 64));
    options.insertSpacing(10);
    const QString longTitle = u"Add a picture from a file on the disk"_s;
    QPushButton *second = options.addButtonWithTitle(longTitle, QImage(), [&] { ran = 2; });
    const int expectedWidth =
        QFontMetrics(BaseFloatingWidget::systemFont(10)).horizontalAdvance(longTitle) + 64;
    EXPECT_EQ(options.contentView()->width(), expectedWidth);
    // Each button takes a 30 high row and the spacing adds 10: the second starts at 30 + 10 = 40,
    // and the content ends at 40 + 30 = 70.
    EXPECT_EQ(second->y() - first->y(), 40);
    EXPECT_EQ(options.contentView()->height(), 70);
    options.showAttachedToView(anchorView(), QSize(-1, -1), 0);
    // The first button was added while the content was still narrow, so a later, wider title must
    // stretch it as well.
    EXPECT_EQ(first->width(), expectedWidth) << "every button spans the widest title";
    EXPECT_EQ(second->width(), expectedWidth);
    EXPECT_EQ(first->height(), 28);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(ran, 2);
    options.removeAllButtons();
    // The buttons must be gone from the child list as soon as the call returns, with no event loop
    // run in between.
    EXPECT_TRUE(options.contentView()->findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(options.contentView()->height(), 70) << "the content keeps its size";
}

} // namespace
