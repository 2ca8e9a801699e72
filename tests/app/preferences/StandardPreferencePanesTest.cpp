/*
 * Checks the standard preference panes in both directions: a stored setting must show in its
 * control, and a user's action on the control must be stored. A table of settings drives the
 * general test and also the clearing of those settings around each test, since they live in the
 * shared standard defaults. The nibs are registered once for the suite, after which a test builds
 * a pane by nib name and finds its controls by setting key. Further tests cover defaults, special
 * values, item texts and the end of observation. The last one fills the real preference window and
 * checks its toolbar and its size for each standard pane.
 */
#include "app/preferences/StandardPreferencePanes.h"

#include "auxiliary/NibRegistry.h"
#include "auxiliary/VexPreferencePane.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using StandardPreferencePanes::autoSaveNib;
using StandardPreferencePanes::generalNib;
using StandardPreferencePanes::nameFormatNib;
using StandardPreferencePanes::pdfNib;

// Selects the branch of the binding test: which widget class to look for and which user action to
// imitate.
enum class Control { CheckBox, SpinBox, ComboBox, RadioGroup, LineEdit };

struct BindingRow {
    QString nib;
    // Serves twice: as the key in the defaults and as the object name under which findChild looks
    // for the control. The two must therefore stay the same text.
    const char *key;
    Control control;
};

// clearSettings() walks this table too, so a setting that a test writes needs a row here, or its
// value stays behind for the next test.
const BindingRow bindingRows[] = {
    {generalNib, "maxPersonAge", Control::SpinBox},
    {generalNib, "genderSymbols", Control::ComboBox},
    {generalNib, "showRemoveItemsWarning", Control::CheckBox},
    {generalNib, "editInsertedObjects", Control::CheckBox},
    {generalNib, "AutoCompletitionEnabled", Control::CheckBox},
    {generalNib, "propagateCoordinatesToOtherEventsOnSet", Control::CheckBox},
    {generalNib, "reduceLargePictureSizesForMedia", Control::CheckBox},
    {generalNib, "showHelpBars", Control::CheckBox},
    {generalNib, "showHelpTextInEmptyList", Control::CheckBox},
    {generalNib, "animateFloatingWidgets", Control::CheckBox},
    {generalNib, "panePositionsEditable", Control::CheckBox},
    {generalNib, "keyboardPaneNavigationEnabled", Control::CheckBox},
    {generalNib, "alwaysSizeToFitCharts", Control::CheckBox},
    {generalNib, "AutoStartSlideShowInMediaPane", Control::CheckBox},
    {generalNib, "mainWindowToolbarBackground", Control::ComboBox},
    {generalNib, "panesBackgroundColor", Control::ComboBox},
    {generalNib, "dateFormatForDatePicker", Control::LineEdit},
    {nameFormatNib, "nameFormat", Control::RadioGroup},
    {pdfNib, "exportPDFsWithTransparentBackground", Control::CheckBox},
    {autoSaveNib, "AutoSaveActive", Control::CheckBox},
    {autoSaveNib, "AutoSaveInterval", Control::SpinBox},
};

UserDefaults &defaults()
{
    return UserDefaults::standard();
}

class StandardPreferencePanesTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, because buildShown() can make a pane only from
    // a registered nib.
    static void SetUpTestSuite() { registerStandardPreferencePaneNibs(); }

    // Clears before as well as after, so that a value left in the defaults by something else in
    // this process cannot decide the outcome.
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }

    static void clearSettings()
    {
        for (const BindingRow &row : bindingRows)
            defaults().removeValue(QString::fromLatin1(row.key));
    }

    // The pane's form, shown so that clicks reach its controls.
    QWidget *buildShown(const QString &nib)
    {
        // The pane is made without a parent, so m_pane owns it. The new pane is built before
        // reset() deletes the old one; pointers to the earlier pane or its controls are dangling
        // after this line.
        m_pane.reset(NibRegistry::instantiate(nib, nullptr));
        if (m_pane)
            m_pane->show();
        // Null when the nib gave no pane; the caller has to check before it looks for controls.
        return m_pane.get();
    }

    std::unique_ptr<QWidget> m_pane;
};

// For each setting: a change made elsewhere shows in its control, and the user's change of the
// control is stored under its key.
TEST_F(StandardPreferencePanesTest, EachControlShowsAndWritesItsSetting)
{
    // Each row gets a pane of its own, even when the nib is the same as in the row before, so one
    // control's test does not depend on the last one's.
    for (const BindingRow &row : bindingRows) {
        const QString key = QString::fromLatin1(row.key);
        // Adds the key to any failure message below, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(key.toStdString());
        QWidget *pane = buildShown(row.nib);
        ASSERT_NE(pane, nullptr);
        switch (row.control) {
        case Control::CheckBox: {
            auto *box = pane->findChild<QCheckBox *>(key);
            ASSERT_NE(box, nullptr);
            // Goes through true and then false, so a box that merely starts in one state cannot
            // pass. It ends unchecked, which makes the click below store true.
            defaults().setValue(key, true);
            EXPECT_TRUE(box->isChecked());
            defaults().setValue(key, false);
            EXPECT_FALSE(box->isChecked());
            box->click();
            EXPECT_EQ(defaults().value(key), QVariant(true));
            break;
        }
        case Control::SpinBox: {
            auto *box = pane->findChild<QSpinBox *>(key);
            ASSERT_NE(box, nullptr);
            // The number must lie within the range of each spin box in the table, as QSpinBox
            // would clamp it otherwise. One step up then stores 58, which differs from the value
            // written here.
            defaults().setValue(key, 57);
            EXPECT_EQ(box->value(), 57);
            box->stepBy(1);
            EXPECT_EQ(defaults().value(key), QVariant(58));
            break;
        }
        case Control::ComboBox: {
            auto *box = pane->findChild<QComboBox *>(key);
            ASSERT_NE(box, nullptr);
            const int last = box->count() - 1;
            // Up needs an item above the last one, so there must be at least two. With three
            // items, last is 2 and the key press stores 1.
            ASSERT_GE(last, 1);
            defaults().setValue(key, last);
            EXPECT_EQ(box->currentIndex(), last);
            // A key press acts as the user does. Setting the index from code would not emit
            // QComboBox's activated signal, which marks a user's choice.
            QTest::keyClick(box, Qt::Key_Up);
            EXPECT_EQ(defaults().value(key), QVariant(last - 1));
            break;
        }
        case Control::RadioGroup: {
            auto *group = pane->findChild<QButtonGroup *>(key);
            ASSERT_NE(group, nullptr);
            ASSERT_EQ(group->buttons().size(), 5);
            defaults().setValue(key, 4);
            EXPECT_EQ(group->checkedId(), 4);
            // The button ids are the stored numbers: 4 selects the button with id 4, and clicking
            // the one with id 2 stores 2.
            group->button(2)->click();
            EXPECT_EQ(defaults().value(key), QVariant(2));
            break;
        }
        case Control::LineEdit: {
            auto *field = pane->findChild<QLineEdit *>(key);
            ASSERT_NE(field, nullptr);
            defaults().setValue(key, QStringLiteral("dd.MM.yyyy"));
            EXPECT_EQ(field->text(), QStringLiteral("dd.MM.yyyy"));
            field->setFocus();
            // Selecting the old text makes the typed text replace it instead of being added to it.
            // Return then ends the edit, and the setting is read only after that.
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("yyyy-MM-dd"));
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(defaults().value(key), QVariant(QStringLiteral("yyyy-MM-dd")));
            break;
        }
        }
    }
}

TEST_F(StandardPreferencePanesTest, NameOrdersAreTheFiveFormatsAndAnAbsentSettingIsTheFirst)
{
    // SetUp removed nameFormat, so the pane is built with no stored value and has to fall back to
    // id 0.
    QWidget *pane = buildShown(nameFormatNib);
    auto *group = pane->findChild<QButtonGroup *>(QStringLiteral("nameFormat"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->checkedId(), 0);
    // Pins the sample text to the id. If two buttons changed places, a stored number would stand
    // for another name order.
    EXPECT_EQ(group->button(2)->text(), QStringLiteral("Dr. Miller Jr., John Henry"));
    EXPECT_EQ(group->button(4)->text(), QStringLiteral("Miller Jr., John Henry, Dr."));
}

TEST_F(StandardPreferencePanesTest, AutoSaveIntervalOfZeroShowsAsOneMinuteAndFollowsTheSwitch)
{
    // Both values are stored before the pane exists, so this tests what a pane shows when it is
    // built, not how it follows a later change.
    defaults().setValue(QStringLiteral("AutoSaveInterval"), 0);
    defaults().setValue(QStringLiteral("AutoSaveActive"), false);
    QWidget *pane = buildShown(autoSaveNib);
    auto *interval = pane->findChild<QSpinBox *>(QStringLiteral("AutoSaveInterval"));
    ASSERT_NE(interval, nullptr);
    // The box shows 1 for a stored 0, and the next check makes sure that this correction on screen
    // was not written back to the setting.
    EXPECT_EQ(interval->value(), 1);
    EXPECT_EQ(defaults().value(QStringLiteral("AutoSaveInterval")), QVariant(0)) << "showing is not writing";
    EXPECT_FALSE(interval->isEnabled());

    // The interval can be edited while AutoSaveActive is on. First the stored setting turns it on,
    // then a click in the pane turns it off, and the interval box must follow both ways.
    defaults().setValue(QStringLiteral("AutoSaveActive"), true);
    EXPECT_TRUE(interval->isEnabled());
    pane->findChild<QCheckBox *>(QStringLiteral("AutoSaveActive"))->click();
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_EQ(defaults().value(QStringLiteral("AutoSaveActive")), QVariant(false));
}

// A maximum age of 0 or less caps nobody; the box says so instead of showing a cap of one year,
// and showing it stores nothing.
TEST_F(StandardPreferencePanesTest, AMaximumAgeOfZeroOrLessShowsAsNoLimit)
{
    for (const int stored : {0, -3}) {
        defaults().setValue(QStringLiteral("maxPersonAge"), stored);
        QWidget *pane = buildShown(generalNib);
        auto *box = pane->findChild<QSpinBox *>(QStringLiteral("maxPersonAge"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), localizedString(QStringLiteral("_PreferencePaneGeneral_NoAgeLimit")));
        // Were the text missing, both sides of the check above could be the bare key and still
        // agree. This line rules that out.
        EXPECT_NE(box->text(), QStringLiteral("_PreferencePaneGeneral_NoAgeLimit")) << "no English text";
        EXPECT_EQ(defaults().value(QStringLiteral("maxPersonAge")), QVariant(stored));
        // The step starts from the "no limit" position, not from the stored number: with 0 as with
        // -3 the result is 1, and not -2 for the latter.
        box->stepBy(1);
        EXPECT_EQ(defaults().value(QStringLiteral("maxPersonAge")), QVariant(1));
    }
}

// Every item of the pop-ups has its English text.
TEST_F(StandardPreferencePanesTest, PopUpItemsHaveTheirTexts)
{
    QWidget *pane = buildShown(generalNib);
    const QList<QComboBox *> boxes = pane->findChildren<QComboBox *>();
    // The three are the ComboBox rows of the table above: genderSymbols,
    // mainWindowToolbarBackground and panesBackgroundColor. A fixed count also keeps the loop
    // below from passing on an empty list.
    ASSERT_EQ(boxes.size(), 3);
    for (QComboBox *box : boxes) {
        // The text keys start with an underscore, so an item that still starts with one is showing
        // its key instead of its text.
        for (int i = 0; i < box->count(); ++i)
            EXPECT_FALSE(box->itemText(i).startsWith(u'_')) << box->itemText(i).toStdString();
    }
    EXPECT_EQ(pane->findChild<QComboBox *>(QStringLiteral("panesBackgroundColor"))->count(), 7);
}

TEST_F(StandardPreferencePanesTest, APaneThatIsGoneNoLongerFollowsItsSettings)
{
    const QString key = QStringLiteral("showHelpBars");
    // The count is compared with this starting value, not with zero, so other observers of the
    // same key do no harm.
    const int before = defaults().observerCount(key);
    buildShown(generalNib);
    EXPECT_EQ(defaults().observerCount(key), before + 1);
    // Deleting the pane deletes its controls, and the observer count must fall back by the one
    // that the pane added.
    m_pane.reset();
    EXPECT_EQ(defaults().observerCount(key), before) << "its controls stopped observing";
}

// The window as the program fills it; the panes with classes of their own are empty here.
TEST_F(StandardPreferencePanesTest, TheWindowListsTheProgramsPanesInOrderAndFitsEachStandardPane)
{
    // The settings as a first launch leaves them.
    for (const char *on : {"propagateCoordinatesToOtherEventsOnSet", "showHelpTextInEmptyList",
                           "showHelpBars", "panePositionsEditable", "showRemoveItemsWarning",
                           "alwaysSizeToFitCharts", "animateFloatingWidgets", "keyboardPaneNavigationEnabled",
                           "AutoStartSlideShowInMediaPane", "AutoCompletitionEnabled"})
        defaults().setValue(QString::fromLatin1(on), true);
    defaults().setValue(QStringLiteral("maxPersonAge"), 90);
    defaults().setValue(QStringLiteral("dateFormatForDatePicker"), QStringLiteral("MM/dd/yyyy"));
    defaults().setValue(QStringLiteral("AutoSaveActive"), false);
    defaults().setValue(QStringLiteral("AutoSaveInterval"), 10);

    VexPreferenceWindowController controller;
    addProgramPreferencePanes(controller); // the program's own table
    controller.open();
    ASSERT_NE(controller.window(), nullptr);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(controller.window()));
    // Those of the eight that the program has, in their order, each with its English name and icon.
    const QStringList order{u"General"_s, u"Colors"_s, u"Event Icons"_s, u"Date Formats"_s,
                            u"Names"_s,   u"PDF"_s,    u"Auto-Save"_s,   u"History"_s};
    QStringList shownNames;
    // Starting at -1 lets General, at index 0, pass. An unknown name also gives -1 and fails, as
    // does a repeated one, since each index must be greater than the last. A gap is allowed: 0, 4,
    // 5 passes.
    int last = -1;
    for (QAction *item : controller.toolbar()->actions()) {
        shownNames.append(item->text());
        const int at = int(order.indexOf(item->text()));
        EXPECT_GT(at, last) << "unknown or out of order: " << qPrintable(item->text());
        last = std::max(last, at);
        EXPECT_FALSE(item->icon().isNull()) << qPrintable(item->text());
    }
    // These four must be present. The loop above would accept a toolbar that lacks some of the
    // listed panes.
    for (const QString &standard : {u"General"_s, u"Names"_s, u"PDF"_s, u"Auto-Save"_s})
        EXPECT_TRUE(shownNames.contains(standard)) << qPrintable(standard);
    addProgramPreferencePanes(controller);
    EXPECT_EQ(controller.toolbar()->actions().size(), shownNames.size()) << "adding again adds nothing";
    // Nothing has been selected yet, so this is the pane that the window opens with.
    EXPECT_EQ(controller.currentPane()->nibName(), generalNib);
    EXPECT_GE(controller.window()->width(), controller.toolbar()->sizeHint().width())
        << "toolbar items cut off";
    EXPECT_TRUE(WidgetTest::saveScreenshot(controller.window(), QStringLiteral("preference-window")).ok());

    const struct {
        QString nib;
        const char *screen;
    } shots[] = {{generalNib, "preference-pane-general"},
                 {nameFormatNib, "preference-pane-name-format"},
                 {pdfNib, "preference-pane-pdf"},
                 {autoSaveNib, "preference-pane-auto-save"}};
    for (const auto &shot : shots) {
        controller.selectionChanged(shot.nib);
        VexPreferencePane *pane = controller.currentPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->contentView(), nullptr) << shot.screen;
        // The window should be exactly as wide as the pane's content, and as high as the content
        // plus the toolbar. Content of 500 by 300 with a toolbar of 60 gives 500 by 360.
        const QSize expected(pane->contentView()->width(),
                             pane->contentView()->height() + controller.toolbarHeight());
        // Waits for the size instead of comparing at once, so a resize that finishes a little
        // later still counts. The screenshot comes after it and thus shows the fitted window.
        EXPECT_TRUE(WidgetTest::waitUntil([&] { return controller.window()->size() == expected; }))
            << shot.screen;
        EXPECT_TRUE(WidgetTest::saveScreenshot(controller.window(), QString::fromLatin1(shot.screen)).ok());
    }
}

} // namespace
