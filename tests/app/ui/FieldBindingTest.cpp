/*
 * Checks how a binding joins an editing widget to a key path of a controller's selection. Values
 * flow from the selected objects into the widget, and typing stays pending in the binding until
 * Return, an explicit commit or the closing of the window writes it back through the path. One
 * long test walks through these cases on the same two families, so each block starts from the
 * names and the selection that the block before has left.
 */
#include "app/ui/FieldBinding.h"

#include "model/Family.h"
#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The key path is followed from each selected object: "man.lastName" leads from a family to its
// man and on to his last name.
ValueBinding *selectionBinding(ArrayController &controller, const char *keyPath)
{
    auto *binding = new ValueBinding;
    binding->bindToSelection(&controller, QString::fromUtf8(keyPath));
    return binding;
}

using FieldBindingTest = DocumentFixture;

TEST_F(FieldBindingTest, AFieldShowsThePathOfTheSelectionAndWritesTheEditBack)
{
    Person *adam = person(u"Adam"_s, u"Adler"_s);
    // The markup in the name is deliberate. QLabel guesses the format by default and would show a
    // bold name without its tags.
    Person *bert = person(u"Bert"_s, u"<b>Berg</b>"_s);
    Family *first = family(adam, nullptr);
    Family *second = family(bert, nullptr);
    context().processPendingChanges();
    ArrayController families;
    families.setEntityContent(&context(), u"Family"_s);
    families.setSelectedObjects({first});

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *label = new QLabel(&window);
    auto *female = new QCheckBox(u"Female"_s, &window);
    layout->addWidget(field);
    layout->addWidget(label);
    layout->addWidget(female);
    ASSERT_TRUE(FieldBinding::bind(field, selectionBinding(families, "man.lastName")));
    FieldBinding *labelBinding = FieldBinding::bind(label, selectionBinding(families, "man.fullName"));
    ASSERT_TRUE(labelBinding);
    labelBinding->setPlaceholders(u"No selection"_s, u"Multiple values"_s);
    ASSERT_TRUE(FieldBinding::bind(female, selectionBinding(families, "man.isFemale")));
    EXPECT_EQ(FieldBinding::bind(new QWidget(&window), new ValueBinding), nullptr) << "not an editing widget";
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&window));
    EXPECT_EQ(field->text(), u"Adler"_s);

    // Another selection, and a change of the partner's name made elsewhere, both show.
    families.setSelectedObjects({second});
    EXPECT_EQ(label->text(), u"Bert <b>Berg</b>"_s) << "outside text as it is";
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Set on the person directly, past the controller and the field, to show that the binding
    // watches the far end of the path.
    bert->setLastName(u"Brand"_s);
    EXPECT_EQ(field->text(), u"Brand"_s);

    // Typing leaves a pending edit, which Return writes through the path.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"Baum"_s);
    EXPECT_TRUE(FieldBinding::bindingOf(field)->hasPendingEdit());
    // Still the old name: typing alone doesn't reach the object.
    EXPECT_EQ(bert->lastName(), u"Brand"_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(bert->lastName(), u"Baum"_s);
    EXPECT_EQ(label->text(), u"Bert Baum"_s);

    // Typing that ends where it began writes nothing: no change of the object, no undo step.
    context().processPendingChanges();
    UndoManager *undo = context().undoManager();
    ASSERT_NE(undo, nullptr);
    // Empties the undo stack, so that canUndo() below answers for the following edits alone.
    undo->removeAllActions();
    QTest::keyClicks(field, u"X"_s);
    QTest::keyClick(field, Qt::Key_Backspace);
    // The edit counts as pending although "BaumX" is back to "Baum". That nothing is to be written
    // is found out only at the commit, by comparing values.
    ASSERT_TRUE(FieldBinding::bindingOf(field)->hasPendingEdit());
    QTest::keyClick(field, Qt::Key_Return);
    context().processPendingChanges();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(bert->lastName(), u"Baum"_s);
    // The same for an absent value: the empty field stays absent rather than becoming "".
    auto *middle = new QLineEdit(&window);
    layout->addWidget(middle);
    ASSERT_TRUE(FieldBinding::bind(middle, selectionBinding(families, "man.nameMiddle")));
    // Asked of the object as a variant, because an absent name and an empty one look the same in
    // the line edit.
    ASSERT_TRUE(bert->valueForKey(u"nameMiddle"_s).isNull());
    middle->setFocus();
    QTest::keyClicks(middle, u"Y"_s);
    QTest::keyClick(middle, Qt::Key_Backspace);
    QTest::keyClick(middle, Qt::Key_Return);
    context().processPendingChanges();
    EXPECT_TRUE(bert->valueForKey(u"nameMiddle"_s).isNull());
    EXPECT_FALSE(undo->canUndo());

    // A pending edit is committed before a save asks for it, and when the window closes.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"Busch"_s);
    EXPECT_TRUE(FieldBinding::commitEditingInWindow(&window));
    EXPECT_EQ(bert->lastName(), u"Busch"_s);
    field->selectAll();
    QTest::keyClicks(field, u"Buche"_s);
    // No Return is pressed after typing "Buche", so closing has to commit it.
    window.close();
    EXPECT_EQ(bert->lastName(), u"Buche"_s);

    // Several partners with different names: the placeholder, and a check box in its mixed state.
    adam->setIsFemale(true);
    // One partner is now female and the other isn't, which leaves the check box no single state to
    // show.
    families.setSelectedObjects({first, second});
    EXPECT_EQ(label->text(), u"Multiple values"_s);
    EXPECT_EQ(female->checkState(), Qt::PartiallyChecked);
    // Has to be turned off first, so that the controller accepts an empty selection.
    families.setAvoidsEmptySelection(false);
    families.setSelectedObjects({});
    EXPECT_EQ(label->text(), u"No selection"_s);
    EXPECT_FALSE(field->isEnabled());
}

} // namespace
