/*
 * Checks a save sheet that ends in one of three choices, save, discard or cancel, and reports that
 * choice to a delegate made of three callbacks. The tests create a controller, open its sheet over
 * a window, end it by a button, a key or a direct call, and compare what was heard. The fixture
 * holds the window and the record, so the callbacks write into members that outlive the sheet.
 * Lifetime is checked as well: the controller stays alive while its sheet is shown, even when the
 * opener drops its pointer, and goes once the sheet has ended or been destroyed.
 */
#include "app/ui/CustomSaveSheetController.h"

#include "tests/support/WidgetTestHelpers.h"

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CustomSaveSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(600, 400);
        // A fatal failure in SetUp makes gtest skip the test body, so no sheet is opened over a
        // window that never appeared.
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&m_window));
    }

    // A delegate that answers every operation and records, at the moment it is told, the
    // operation, whether the sheet was still shown and the name the controller answered.
    CustomSaveSheetController::Delegate
    recordingDelegate(const std::shared_ptr<CustomSaveSheetController> &sheet)
    {
        // The callbacks live in the controller's own delegate. A shared pointer captured here
        // would make the controller keep itself alive, and the expiry checks further down would
        // fail.
        const std::weak_ptr<CustomSaveSheetController> weak = sheet;
        auto record = [this, weak](const QString &operation) {
            return [this, weak, operation] {
                const auto controller = weak.lock();
                // Appending instead of assigning makes a second telling visible as an extra entry.
                m_told.append(operation);
                m_sheetShownWhenTold = controller && controller->saveSheet()->isVisible();
                m_nameWhenTold = controller ? controller->saveName() : QString();
            };
        };
        // The order is fixed by position: save, discard, cancel. Swapping two entries would record
        // the wrong operation for a button.
        return {record(QStringLiteral("save")), record(QStringLiteral("discard")),
                record(QStringLiteral("cancel"))};
    }

    QMainWindow m_window;
    QStringList m_told;
    // Starts as true so that a delegate which is never called fails the check for a sheet already
    // hidden.
    bool m_sheetShownWhenTold = true;
    QString m_nameWhenTold;
};

TEST_F(CustomSaveSheetTest, SaveIsEnabledExactlyWhileTheNameIsNotEmpty)
{
    // A null and an empty but non-null QString differ in isNull() and agree in isEmpty(); both
    // have to leave the save button disabled.
    for (const QString &proposed : {QString(), QString(QLatin1String(""))}) {
        const auto sheet = CustomSaveSheetController::create(proposed);
        EXPECT_TRUE(sheet->saveNameField()->text().isEmpty());
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
        sheet->openSheetForWindow(&m_window);
        QTest::keyClick(sheet->saveNameField(), Qt::Key_A);
        EXPECT_TRUE(sheet->saveButton()->isEnabled());
        QTest::keyClick(sheet->saveNameField(), Qt::Key_Backspace);
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
        sheet->cancelChanges();
    }
    // This sheet is never opened: the name passed to create() is enough to enable the button.
    const auto named = CustomSaveSheetController::create(QStringLiteral("Ancestors of Ada"));
    EXPECT_EQ(named->saveName(), QStringLiteral("Ancestors of Ada"));
    EXPECT_TRUE(named->saveButton()->isEnabled());
}

TEST_F(CustomSaveSheetTest, EachButtonClosesTheSheetThenTellsTheDelegateItsChoice)
{
    // Holds a pointer to the getter rather than to a button, because each round creates a new
    // controller with buttons of its own.
    struct Row {
        QPushButton *(CustomSaveSheetController::*button)() const;
        const char *told;
    };
    const Row rows[] = {{&CustomSaveSheetController::saveButton, "save"},
                        {&CustomSaveSheetController::discardButton, "discard"},
                        {&CustomSaveSheetController::cancelButton, "cancel"}};
    for (const Row &row : rows) {
        m_told.clear();
        auto sheet = CustomSaveSheetController::create(QStringLiteral("Chart"));
        sheet->setDelegate(recordingDelegate(sheet));
        sheet->openSheetForWindow(&m_window);
        // The typed text joins the proposed one, "Chart" and " 2" giving "Chart 2", so the name
        // read by the delegate must be the field's present text and not the proposal.
        QTest::keyClicks(sheet->saveNameField(), QStringLiteral(" 2"));
        QPushButton *button = (sheet.get()->*row.button)();
        const std::weak_ptr<CustomSaveSheetController> watch = sheet;
        sheet.reset(); // the opener lets go at once
        // Fatal on purpose: if the controller were already gone, the button pointer taken above
        // could no longer be clicked.
        ASSERT_FALSE(watch.expired());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(m_told, QStringList{QString::fromLatin1(row.told)});
        EXPECT_FALSE(m_sheetShownWhenTold) << row.told;
        EXPECT_EQ(m_nameWhenTold, QStringLiteral("Chart 2")) << row.told;
        // By the time mouseClick() returns the controller has to be released, with no later turn
        // of the event loop to help.
        EXPECT_TRUE(watch.expired()) << row.told;
    }
}

TEST_F(CustomSaveSheetTest, ADelegateAnsweringOnlySaveIsNotToldOfTheOthers)
{
    for (const bool discard : {true, false}) {
        int saves = 0;
        auto sheet = CustomSaveSheetController::create(QStringLiteral("Report"));
        // The empty entries are choices the delegate doesn't answer. Ending the sheet that way
        // must still close it and free the controller.
        sheet->setDelegate({[&saves] { ++saves; }, {}, {}});
        sheet->openSheetForWindow(&m_window);
        const std::weak_ptr<CustomSaveSheetController> watch = sheet;
        QDialog *window = sheet->saveSheet();
        sheet.reset();
        // The temporary from lock() holds the controller until the call has returned, so it can't
        // vanish in the middle of its own method.
        if (discard)
            watch.lock()->discardChanges();
        else
            watch.lock()->cancelChanges();
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(window && window->isVisible());
    }
}

TEST_F(CustomSaveSheetTest, EscapeCountsAsCancel)
{
    auto sheet = CustomSaveSheetController::create(QStringLiteral("Chart"));
    sheet->setDelegate(recordingDelegate(sheet));
    sheet->openSheetForWindow(&m_window);
    // The key goes to the dialog itself, not to the name field. The shared pointer is kept in this
    // test, so the sheet can still be asked about its visibility afterwards.
    QTest::keyClick(sheet->saveSheet(), Qt::Key_Escape);
    EXPECT_EQ(m_told, QStringList{QStringLiteral("cancel")});
    EXPECT_FALSE(sheet->saveSheet()->isVisible());
}

TEST_F(CustomSaveSheetTest, ShownAsSheetWithOrWithoutTheDiscardButton)
{
    for (const bool hidden : {true, false}) {
        auto sheet = CustomSaveSheetController::create(QStringLiteral("Chart"));
        sheet->setMessageText(QStringLiteral("Save the chart?"));
        sheet->setInformativeText(QStringLiteral("Name it to find it again."));
        sheet->setDiscardButtonHidden(hidden);
        sheet->openSheetForWindow(&m_window);
        QDialog *window = sheet->saveSheet();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->parentWidget(), &m_window);
        // Window modality blocks the parent window and leaves unrelated windows of the application
        // usable.
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->discardButton()->isVisible(), !hidden);
        EXPECT_TRUE(sheet->cancelButton()->isVisible());
        sheet->cancelChanges();
    }
}

// However the sheet is ended again after its first ending (the delegate ending it from inside its
// own answer, a second action queued behind the first), the delegate hears of one choice.
TEST_F(CustomSaveSheetTest, ASecondEndingTellsTheDelegateNothing)
{
    auto sheet = CustomSaveSheetController::create(QStringLiteral("Chart"));
    const std::weak_ptr<CustomSaveSheetController> weak = sheet;
    sheet->setDelegate({[this, weak] {
                            m_told.append(QStringLiteral("save"));
                            // Runs while saveChanges() is still telling the delegate. The lock
                            // succeeds because the test keeps its own shared pointer to the end.
                            weak.lock()->cancelChanges();
                        },
                        [this] { m_told.append(QStringLiteral("discard")); },
                        [this] { m_told.append(QStringLiteral("cancel")); }});
    sheet->openSheetForWindow(&m_window);
    sheet->saveChanges();
    sheet->discardChanges();
    EXPECT_EQ(m_told, QStringList{QStringLiteral("save")});

    // A new showing can be ended again.
    sheet->openSheetForWindow(&m_window);
    sheet->discardChanges();
    // The record wasn't cleared in between, so the "save" of the first showing still comes first.
    EXPECT_EQ(m_told, (QStringList{QStringLiteral("save"), QStringLiteral("discard")}));
}

// The opener's window destroyed while the sheet is on it takes the sheet along; the controller,
// which nobody can end any more, goes as well instead of living on.
TEST_F(CustomSaveSheetTest, ASheetDestroyedWithItsWindowLetsTheControllerGo)
{
    // A window of its own, since it must be destroyed in mid-test while m_window lives as long as
    // the fixture.
    auto window = std::make_unique<QMainWindow>();
    window->resize(400, 300);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(window.get()));
    auto sheet = CustomSaveSheetController::create(QStringLiteral("Chart"));
    sheet->setDelegate(recordingDelegate(sheet));
    sheet->openSheetForWindow(window.get());
    const std::weak_ptr<CustomSaveSheetController> watch = sheet;
    sheet.reset();
    ASSERT_FALSE(watch.expired());
    window.reset();
    EXPECT_TRUE(watch.expired());
    // Being destroyed is not a choice: not even "cancel" is told.
    EXPECT_TRUE(m_told.isEmpty());
}

// Told after the sheet has left, the delegate may show the next sheet on the same window at once.
TEST_F(CustomSaveSheetTest, TheDelegateMayOpenTheNextSheetAtOnce)
{
    // Declared before the first sheet and captured by reference, so it is still there when the
    // callback assigns to it. It also keeps the second controller alive for the checks after the
    // click.
    std::shared_ptr<CustomSaveSheetController> next;
    auto sheet = CustomSaveSheetController::create(QStringLiteral("Chart"));
    sheet->setDelegate({{}, {}, [this, &next] {
                            next = CustomSaveSheetController::create(QStringLiteral("Report"));
                            next->openSheetForWindow(&m_window);
                        }});
    sheet->openSheetForWindow(&m_window);
    QDialog *first = sheet->saveSheet();
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(next->saveSheet()->isVisible());
    EXPECT_EQ(next->saveSheet()->windowModality(), Qt::WindowModal);
    next->cancelChanges();
}

} // namespace
