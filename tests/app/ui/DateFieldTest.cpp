// The date field that validates while the user types, and the calendar picker it opens.

#include "app/ui/DateCheckTextField.h"
#include "app/ui/DatePickerWidget.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/FloatingWidgetTestSupport.h"

#include <QCalendarWidget>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Both the date formats and the picker's format are state shared by the whole process, so they are
// set before each test. The base fixture is set up first and torn down last, which leaves it in
// place while the preference is removed.
class DateFieldTest : public FloatingWidgetFixture {
protected:
    void SetUp() override
    {
        FloatingWidgetFixture::SetUp();
        DateParser::setStandardDateFormats();
        // Decides how picked dates are written in these tests: 3 March 1841 becomes "03.03.1841".
        UserDefaults::standard().setValue(u"dateFormatForDatePicker"_s, u"dd.MM.yyyy"_s);
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(u"dateFormatForDatePicker"_s);
        FloatingWidgetFixture::TearDown();
    }

    // Whether the field's warning area shows something other than the plain field.
    static bool showsWarning(DateCheckTextField &field)
    {
        // Draws the field into an image and walks along the middle row of the icon's rectangle,
        // comparing each pixel with one taken 3 to the left of it. One differing pixel is enough.
        // The text must not reach that reference pixel, or its colour would be taken for the
        // background.
        const QImage image = field.grab().toImage();
        const QRect icon = field.warningIconRect();
        const QColor background = image.pixelColor(icon.left() - 3, icon.center().y());
        for (int x = icon.left(); x <= icon.right(); ++x) {
            if (image.pixelColor(x, icon.center().y()) != background)
                return true;
        }
        return false;
    }
};

TEST_F(DateFieldTest, TheWarningFollowsEveryChangeOfTheText)
{
    DateCheckTextField field(anchorView());
    field.resize(160, 24);
    field.show();
    EXPECT_TRUE(field.dateIsValid());
    EXPECT_FALSE(showsWarning(field)) << "an empty field never warns";
    // The rows are typed key by key, so a longer one passes through shorter states. "12.3.1850"
    // goes through "12.", which is invalid by itself, and its good result therefore also shows
    // that an earlier warning is withdrawn.
    const struct {
        const char *typed;
        bool valid;
    } steps[] = {{"12", true}, {"12.", false}, {"12.3.1850", true}, {"12.3.1850 x", false}, {"", true},
                 {"ABT 1850", true}, {"sometime", false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.typed);
        field.clear();
        QTest::keyClicks(&field, QString::fromUtf8(step.typed));
        EXPECT_EQ(field.dateIsValid(), step.valid);
        EXPECT_EQ(showsWarning(field), !step.valid);
    }
    // QLineEdit emits textEdited only for the user's edits and textChanged for setText() too, so a
    // check tied to typing alone would miss this.
    field.setText(u"not a date"_s);
    EXPECT_FALSE(field.dateIsValid()) << "a value set from outside is checked too";
}

TEST_F(DateFieldTest, TheWarningExplainsItselfOnHoverAndOnAClick)
{
    DateCheckTextField field(anchorView());
    field.resize(220, 24);
    field.show();
    // The long words read now, so a range written out is no longer refused.
    QTest::keyClicks(&field, u"between 1800 and 1810"_s);
    EXPECT_TRUE(field.dateIsValid());
    EXPECT_TRUE(field.warningToolTip().isEmpty());

    field.clear();
    QTest::keyClicks(&field, u"spring of 1800"_s);
    ASSERT_FALSE(field.dateIsValid());
    const QString tip = field.warningToolTip();
    // What the user typed, an example in the first date format, and the qualifiers with it.
    const QVariantMap first = DateParser::dateFormats().front().toMap();
    // Built from the first registered format instead of being written out, so the expected text
    // follows whatever setStandardDateFormats() puts in front.
    const QString example = DateParser::stringFromDate(QDateTime(QDate(1850, 3, 12), QTime(12, 0)),
                                                       first.value(DateParser::formatStringKey()).toString());
    ASSERT_FALSE(example.isEmpty());
    // The last part stops after "and ", which leaves the second date of the range open.
    for (const QString &part :
         QStringList{u"spring of 1800"_s, example, u"about "_s + example, u"before "_s + example,
                     u"after "_s + example, u"between "_s + example + u" and "_s})
        EXPECT_TRUE(tip.contains(part)) << part.toStdString() << " missing in " << tip.toStdString();
    // Every qualified example reads.
    for (const QString &qualified :
         QStringList{u"about "_s + example, u"before "_s + example, u"after "_s + example})
        EXPECT_TRUE(DateParser::dateFromString(qualified).isValid()) << qualified.toStdString();

    // Resting on the icon shows it; so does a click on it, which moves no caret.
    const QPoint icon = field.warningIconRect().center();
    // Sent straight to the field, so the test needn't wait for the delay before a real tool tip.
    // The event carries the same point in the field's and in global coordinates.
    QHelpEvent help(QEvent::ToolTip, icon, field.mapToGlobal(icon));
    QCoreApplication::sendEvent(&field, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), tip);
    QToolTip::hideText();
    // With the caret at the start, a click that did move it towards the icon would be noticed.
    field.setCursorPosition(0);
    QTest::mouseClick(&field, Qt::LeftButton, {}, icon);
    EXPECT_EQ(QToolTip::text(), tip);
    EXPECT_EQ(field.cursorPosition(), 0);
    // Elsewhere in the field the text is the field's own.
    QHelpEvent text(QEvent::ToolTip, QPoint(5, 12), field.mapToGlobal(QPoint(5, 12)));
    // QWidget ignores a tool tip event when it has no tool tip of its own, so an event left
    // unaccepted shows that the field claims only the icon's area.
    QCoreApplication::sendEvent(&field, &text);
    EXPECT_FALSE(text.isAccepted());
}

TEST_F(DateFieldTest, OnlyAFieldMadeInsideAViewGetsTheCalendarButton)
{
    // The parent given to the constructor decides whether there is a button.
    DateCheckTextField inside(anchorView());
    EXPECT_NE(inside.datePickerButton(), nullptr);
    DateCheckTextField alone;
    EXPECT_EQ(alone.datePickerButton(), nullptr);
}

TEST_F(DateFieldTest, ThePickerWritesThePickedDateThroughTheBindingInThePickerFormat)
{
    Person *owner = person(u"Anna"_s, u"Smith"_s, true);
    auto *event = dynamic_cast<PersonEvent *>(owner->createNewPersonEvent());
    ASSERT_NE(event, nullptr);
    event->setDate(u"not readable"_s);

    DateCheckTextField field(anchorView());
    field.resize(160, 24);
    field.bind(event, u"date"_s);
    EXPECT_EQ(field.text(), u"not readable"_s);
    EXPECT_FALSE(field.dateIsValid()) << "a bound rejected text warns without typing";
    // Changes only the field's text. The event keeps "not readable", which the check after the
    // year steps relies on.
    field.setText(u"3 MAR 1850"_s);
    ASSERT_TRUE(field.dateIsValid());

    QTest::mouseClick(field.datePickerButton(), Qt::LeftButton);
    DatePickerWidget *picker = field.currentPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isOpen());
    EXPECT_EQ(picker->date(), QDate(1850, 3, 3));
    // Ten years back and one forward turn 1850 into 1841, with day and month unchanged.
    QTest::mouseClick(picker->back10YearsButton(), Qt::LeftButton);
    QTest::mouseClick(picker->forward1YearsButton(), Qt::LeftButton);
    EXPECT_EQ(event->date(), u"not readable"_s) << "stepping changes nothing until the commit";
    QTest::mouseClick(picker->commitButton(), Qt::LeftButton);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(event->date(), u"03.03.1841"_s);
    EXPECT_EQ(field.text(), u"03.03.1841"_s) << "the field follows its binding";
    EXPECT_TRUE(field.dateIsValid());

    // Escape closes the picker and leaves the value as it is.
    QTest::mouseClick(field.datePickerButton(), Qt::LeftButton);
    // The pointer from the first opening is used again: the field reopens the same picker.
    ASSERT_TRUE(picker->isOpen());
    QTest::mouseClick(picker->forward10YearsButton(), Qt::LeftButton);
    QTest::keyClick(picker->picker(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(event->date(), u"03.03.1841"_s);
}

TEST_F(DateFieldTest, AFieldWithoutBindingIgnoresTheCommit)
{
    DateCheckTextField field(anchorView());
    // Without a bound object the commit has nothing to write through, and the picker doesn't set
    // the field's text directly.
    field.setText(u"1900"_s);
    field.openDatePicker();
    field.currentPicker()->commit();
    EXPECT_EQ(field.text(), u"1900"_s);
}

TEST_F(DateFieldTest, TheYearStepsMoveTheShownDate)
{
    DatePickerWidget picker;
    picker.setDateString(u"29 FEB 1848"_s);
    EXPECT_EQ(picker.date(), QDate(1848, 2, 29));
    // The steps build on each other. 29 February 1848 plus one year falls back to 28 February
    // 1849, since 1849 has no leap day. From there it goes to 1839, 1849 and 1848, where the day
    // stays 28: the lost day doesn't come back in a leap year.
    const struct {
        QToolButton *button;
        QDate after;
    } steps[] = {{picker.forward1YearsButton(), QDate(1849, 2, 28)},
                 {picker.back10YearsButton(), QDate(1839, 2, 28)},
                 {picker.forward10YearsButton(), QDate(1849, 2, 28)},
                 {picker.back1YearsButton(), QDate(1848, 2, 28)}};
    for (const auto &step : steps) {
        // The step is derived from the button passed in, so no click is needed and the picker
        // needn't be shown.
        picker.changeYear(step.button);
        EXPECT_EQ(picker.date(), step.after);
    }
    picker.changeYear(picker.commitButton());
    EXPECT_EQ(picker.date(), QDate(1848, 2, 28)) << "any other sender steps by 0";
    picker.setDateString(u"no date at all"_s);
    EXPECT_EQ(picker.date(), QDate(1848, 2, 28)) << "an unreadable text leaves the calendar";
    EXPECT_EQ(picker.dateString(), u"28.02.1848"_s);
    EXPECT_TRUE(picker.back10YearsButton()->autoRepeat()) << "holding a step button keeps stepping";
}

} // namespace
