/*
 * Checks the two-way link between the controls of a form and their settings. Each test binds a
 * control to a key and works from both ends: what the user does must reach the setting, and a
 * value set in the settings must reach the control. Showing a value must not write it back, even
 * where the control cannot represent it. The bindings observe the settings object for as long as
 * their control lives, so controls have to be destroyed before the settings.
 */
#include "app/ui/UserDefaultsBinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class UserDefaultsBindingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // A settings file of its own in a temporary folder, so that the tests neither read nor
        // change the standard defaults and each begins without stored values.
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("settings.conf")));
        m_form = std::make_unique<QWidget>();
        m_form->resize(300, 200);
        m_form->show();
    }
    void TearDown() override
    {
        m_form.reset(); // controls go before the settings they observe
        m_defaults.reset();
    }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    // Declared after the settings, so the form would also be destroyed first if TearDown() had not
    // already done it.
    std::unique_ptr<QWidget> m_form;
};

TEST_F(UserDefaultsBindingTest, CheckBoxShowsWritesAndFollowsItsSetting)
{
    m_defaults->registerDefaults({{QStringLiteral("showHelpBars"), true}});
    auto *box = new QCheckBox(m_form.get());
    UserDefaultsBinding::bindCheckBox(box, QStringLiteral("showHelpBars"), *m_defaults);
    EXPECT_TRUE(box->isChecked()) << "shows the registered default";
    EXPECT_FALSE(m_defaults->hasValue(QStringLiteral("showHelpBars"))) << "showing stores nothing";

    // The click turns the shown default off, and from here on the setting holds a stored value of
    // its own.
    box->click();
    EXPECT_EQ(m_defaults->value(QStringLiteral("showHelpBars")), QVariant(false));

    m_defaults->setValue(QStringLiteral("showHelpBars"), true);
    EXPECT_TRUE(box->isChecked());
}

TEST_F(UserDefaultsBindingTest, SpinBoxShowsOutOfRangeValuesClampedWithoutRewritingThem)
{
    m_defaults->setValue(QStringLiteral("AutoSaveInterval"), 0);
    auto *box = new QSpinBox(m_form.get());
    // The range has to be set before binding. A new spin box accepts 0 to 99, so the stored 0
    // would be shown as it is and nothing would be clamped.
    box->setRange(1, 999);
    UserDefaultsBinding::bindSpinBox(box, QStringLiteral("AutoSaveInterval"), *m_defaults);
    EXPECT_EQ(box->value(), 1);
    EXPECT_EQ(m_defaults->value(QStringLiteral("AutoSaveInterval")), QVariant(0));

    // The step starts from the 1 on display and not from the stored 0, so the result is 5 and not
    // 4. As a user's change it is stored, while the clamping before it was not.
    box->stepBy(4);
    EXPECT_EQ(m_defaults->value(QStringLiteral("AutoSaveInterval")), QVariant(5));
    m_defaults->setValue(QStringLiteral("AutoSaveInterval"), 30);
    EXPECT_EQ(box->value(), 30);
}

TEST_F(UserDefaultsBindingTest, ComboBoxStoresTheItemDataOfTheUsersChoice)
{
    auto *box = new QComboBox(m_form.get());
    box->addItem(QStringLiteral("dot"), 0);
    box->addItem(QStringLiteral("symbol"), 1);
    box->addItem(QStringLiteral("none"), 2);
    UserDefaultsBinding::bindComboBox(box, QStringLiteral("genderSymbols"), *m_defaults);
    EXPECT_EQ(box->currentIndex(), 0) << "an absent integer reads as 0";

    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(m_defaults->value(QStringLiteral("genderSymbols")), QVariant(1));
    m_defaults->setValue(QStringLiteral("genderSymbols"), 2);
    EXPECT_EQ(box->currentIndex(), 2);
    // No item carries 7, so the box shows no choice. Clearing the choice also changes the current
    // index, and that change must not be stored over the 7.
    m_defaults->setValue(QStringLiteral("genderSymbols"), 7);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(m_defaults->value(QStringLiteral("genderSymbols")), QVariant(7));
}

TEST_F(UserDefaultsBindingTest, ButtonGroupStoresTheClickedIdAndShowsUnknownValuesAsNone)
{
    auto *group = new QButtonGroup(m_form.get());
    QList<QRadioButton *> buttons;
    for (int id = 0; id < 5; ++id) {
        buttons.append(new QRadioButton(m_form.get()));
        // The ids are given explicitly because they are what gets stored. Left to itself, the
        // group would hand out negative ones.
        group->addButton(buttons.last(), id);
    }
    m_defaults->setValue(QStringLiteral("nameFormat"), 3);
    UserDefaultsBinding::bindButtonGroup(group, QStringLiteral("nameFormat"), *m_defaults);
    EXPECT_TRUE(buttons[3]->isChecked());

    buttons[1]->click();
    EXPECT_EQ(m_defaults->value(QStringLiteral("nameFormat")), QVariant(1));

    // No button has the id 9. An exclusive group does not let its checked button be unchecked, so
    // showing none takes switching the exclusivity off for a moment. The last check of the test
    // makes sure that it is on again.
    m_defaults->setValue(QStringLiteral("nameFormat"), 9);
    EXPECT_EQ(group->checkedButton(), nullptr);
    m_defaults->setValue(QStringLiteral("nameFormat"), 4);
    EXPECT_TRUE(buttons[4]->isChecked());
    EXPECT_TRUE(group->exclusive());
}

// A text is stored when the user ends the edit, once, and an emptied field comes back to the
// setting instead of storing an empty format.
TEST_F(UserDefaultsBindingTest, LineEditStoresTheEndedEditAndNeverAnEmptyText)
{
    const QString key = QStringLiteral("dateFormatForDatePicker");
    m_defaults->setValue(key, QStringLiteral("dd.MM.yyyy"));
    auto *field = new QLineEdit(m_form.get());
    UserDefaultsBinding::bindLineEdit(field, key, *m_defaults);
    EXPECT_EQ(field->text(), QStringLiteral("dd.MM.yyyy"));
    int changes = 0;
    // Counts how often the setting really changes, which the value alone cannot show.
    m_defaults->observe(key, [&changes](const QString &) { ++changes; });

    // With everything selected, the first key typed replaces the old format instead of adding to
    // it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(changes, 0) << "nothing is stored while typing";
    // Return makes the line edit emit editingFinished(), the moment at which the text is stored.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(m_defaults->value(key), QVariant(QStringLiteral("MM/dd/yyyy")));
    EXPECT_EQ(changes, 1);
    Q_EMIT field->editingFinished(); // ending again without a change stores nothing
    EXPECT_EQ(changes, 1);

    field->clear();
    Q_EMIT field->editingFinished();
    EXPECT_EQ(m_defaults->value(key), QVariant(QStringLiteral("MM/dd/yyyy")));
    EXPECT_EQ(field->text(), QStringLiteral("MM/dd/yyyy"));

    m_defaults->setValue(key, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(field->text(), QStringLiteral("yyyy-MM-dd"));
    // One change from the ended edit and one from the line above. The emptied field in between
    // therefore stored nothing, not even the old text again.
    EXPECT_EQ(changes, 2);
}

TEST_F(UserDefaultsBindingTest, AControlThatIsGoneNoLongerFollows)
{
    const QString key = QStringLiteral("showHelpBars");
    auto *gone = new QCheckBox(m_form.get());
    auto *kept = new QCheckBox(m_form.get());
    UserDefaultsBinding::bindCheckBox(gone, key, *m_defaults);
    UserDefaultsBinding::bindCheckBox(kept, key, *m_defaults);
    ASSERT_EQ(m_defaults->observerCount(key), 2);
    // Deleting the box also takes it out of the form, which will not delete it a second time. An
    // observer left behind would make the setValue() below reach a destroyed control.
    delete gone;
    EXPECT_EQ(m_defaults->observerCount(key), 1) << "the deleted box stopped observing";
    m_defaults->setValue(key, true); // reaches the kept box only
    EXPECT_TRUE(kept->isChecked());
}

} // namespace
