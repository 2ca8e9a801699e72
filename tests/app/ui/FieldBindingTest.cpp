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

namespace {

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

ValueBinding *selectionBinding(ArrayController &controller, const char *keyPath)
{
    auto *binding = new ValueBinding;
    binding->bindToSelection(&controller, text(keyPath));
    return binding;
}

using FieldBindingTest = DocumentFixture;

TEST_F(FieldBindingTest, AFieldShowsThePathOfTheSelectionAndWritesTheEditBack)
{
    Person *adam = person(text("Adam"), text("Adler"));
    Person *bert = person(text("Bert"), text("<b>Berg</b>"));
    Family *first = family(adam, nullptr);
    Family *second = family(bert, nullptr);
    context().processPendingChanges();
    ArrayController families;
    families.setEntityContent(&context(), text("Family"));
    families.setSelectedObjects({first});

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *label = new QLabel(&window);
    auto *female = new QCheckBox(text("Female"), &window);
    layout->addWidget(field);
    layout->addWidget(label);
    layout->addWidget(female);
    ASSERT_TRUE(FieldBinding::bind(field, selectionBinding(families, "man.lastName")));
    FieldBinding *labelBinding = FieldBinding::bind(label, selectionBinding(families, "man.fullName"));
    ASSERT_TRUE(labelBinding);
    labelBinding->setPlaceholders(text("No selection"), text("Multiple values"));
    ASSERT_TRUE(FieldBinding::bind(female, selectionBinding(families, "man.isFemale")));
    EXPECT_EQ(FieldBinding::bind(new QWidget(&window), new ValueBinding), nullptr) << "not an editing widget";
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&window));
    EXPECT_EQ(field->text(), text("Adler"));

    // Another selection, and a change of the partner's name made elsewhere, both show.
    families.setSelectedObjects({second});
    EXPECT_EQ(label->text(), text("Bert <b>Berg</b>")) << "outside text as it is";
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    bert->setLastName(text("Brand"));
    EXPECT_EQ(field->text(), text("Brand"));

    // Typing leaves a pending edit, which Return writes through the path.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text("Baum"));
    EXPECT_TRUE(FieldBinding::bindingOf(field)->hasPendingEdit());
    EXPECT_EQ(bert->lastName(), text("Brand"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(bert->lastName(), text("Baum"));
    EXPECT_EQ(label->text(), text("Bert Baum"));

    // Typing that ends where it began writes nothing: no change of the object, no undo step.
    context().processPendingChanges();
    UndoManager *undo = context().undoManager();
    ASSERT_NE(undo, nullptr);
    undo->removeAllActions();
    QTest::keyClicks(field, text("X"));
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(FieldBinding::bindingOf(field)->hasPendingEdit());
    QTest::keyClick(field, Qt::Key_Return);
    context().processPendingChanges();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(bert->lastName(), text("Baum"));
    // The same for an absent value: the empty field stays absent rather than becoming "".
    auto *middle = new QLineEdit(&window);
    layout->addWidget(middle);
    ASSERT_TRUE(FieldBinding::bind(middle, selectionBinding(families, "man.nameMiddle")));
    ASSERT_TRUE(bert->valueForKey(text("nameMiddle")).isNull());
    middle->setFocus();
    QTest::keyClicks(middle, text("Y"));
    QTest::keyClick(middle, Qt::Key_Backspace);
    QTest::keyClick(middle, Qt::Key_Return);
    context().processPendingChanges();
    EXPECT_TRUE(bert->valueForKey(text("nameMiddle")).isNull());
    EXPECT_FALSE(undo->canUndo());

    // A pending edit is committed before a save asks for it, and when the window closes.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text("Busch"));
    EXPECT_TRUE(FieldBinding::commitEditingInWindow(&window));
    EXPECT_EQ(bert->lastName(), text("Busch"));
    field->selectAll();
    QTest::keyClicks(field, text("Buche"));
    window.close();
    EXPECT_EQ(bert->lastName(), text("Buche"));

    // Several partners with different names: the placeholder, and a check box in its mixed state.
    adam->setIsFemale(true);
    families.setSelectedObjects({first, second});
    EXPECT_EQ(label->text(), text("Multiple values"));
    EXPECT_EQ(female->checkState(), Qt::PartiallyChecked);
    families.setAvoidsEmptySelection(false);
    families.setSelectedObjects({});
    EXPECT_EQ(label->text(), text("No selection"));
    EXPECT_FALSE(field->isEnabled());
}

} // namespace
