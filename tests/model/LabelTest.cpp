// Labels: the icon drawn from the label colour, its order by title, and the label menu with the
// marks it shows for a selection.

#include "ModelFixture.h"

#include "model/ContextOperations.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

namespace {

using namespace ContextOperations;
using State = MenuItemData::State;

// Where the icon shows the colour (inside the mask), the underlay alone (ring around the mask) and
// nothing (outside both).
const QPoint insideMask(8, 8);
const QPoint underlayOnly(8, 2);
const QPoint outside(0, 0);

// Converting to ARGB32 first gives straight, not premultiplied, 8-bit channels, so colours read
// from images of different formats can be compared exactly.
QColor pixelOf(const QImage &image, QPoint point)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixelColor(point);
}

class LabelTest : public ModelFixture {
protected:
    // The default colour is a valid one, so callers that pass only a title still get an icon with
    // colour in the mask. A failed insertion is reported with EXPECT and returned as nullptr,
    // because ASSERT can only leave functions that return nothing.
    Label *newLabel(const QString &title, const QColor &color = QColor(120, 60, 30))
    {
        Label *label = createNewLabel(context());
        EXPECT_NE(label, nullptr);
        if (!label)
            return nullptr;
        label->setTitle(title);
        EXPECT_TRUE(label->setColor(color).ok());
        return label;
    }
    // A null label leaves the person without one, which is how the tests get an unlabelled object.
    Person *personWith(Label *label)
    {
        Person *person = newPerson();
        if (label)
            person->setLabel(label);
        return person;
    }
    // Asked for at 16 by 16, the size the icons must have, so the same point can be read in the
    // underlay and in an icon.
    static QImage underlay() { return Images::imageNamed(u"LabelUnderlay.png"_qs, QSize(16, 16)); }

    // The states of the menu's items after the separator, in menu order.
    static QList<State> labelStates(const MenuData &menu)
    {
        QList<State> states;
        // Items 0 and 1 are the entry for no label and the separator, so the first label is item
        // 2.
        for (qsizetype i = 2; i < menu.items.size(); ++i)
            states.append(menu.items[i].state);
        return states;
    }
};

TEST_F(LabelTest, IconShowsTheColourInTheMaskOverTheUnderlay)
{
    ASSERT_FALSE(Images::imageNamed(u"LabelColorMask.png"_qs).isNull());
    ASSERT_FALSE(underlay().isNull());
    const QColor underlayColor = pixelOf(underlay(), underlayOnly);
    // Without this precondition an underlay that is transparent at this point would make the ring
    // look just like the outside, and the comparison below would prove nothing.
    ASSERT_GT(underlayColor.alpha(), 0) << "the underlay shows around the mask";

    // Each pure primary leaves two channels at zero, so swapped channels show up. The last colour
    // has three different values and catches blending with the underlay as well.
    const QColor colors[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0), QColor(200, 40, 90)};
    for (const QColor &color : colors) {
        Label *label = newLabel(u"Important"_qs, color);
        const QImage icon = label->icon();
        ASSERT_EQ(icon.size(), QSize(16, 16));
        EXPECT_EQ(pixelOf(icon, insideMask), color) << color.name().toStdString();
        EXPECT_EQ(pixelOf(icon, underlayOnly), underlayColor) << color.name().toStdString();
        EXPECT_EQ(pixelOf(icon, outside).alpha(), 0) << color.name().toStdString();
    }
}

TEST_F(LabelTest, IconFollowsTheColourAndItsObserversHearOfIt)
{
    Label *label = newLabel(u"Incomplete"_qs, QColor(255, 0, 0));
    int told = 0;
    // Registered after newLabel has set the first colour, so only the change to green below is
    // counted. The callback writes to a local by reference and is removed as soon as that change
    // is made.
    const ObjectContext::Token token =
        context().addObserver(label, u"icon"_qs, [&](ManagedObject *object, const QString &key) {
            EXPECT_EQ(object, label);
            EXPECT_EQ(key, u"icon");
            ++told;
        });
    ASSERT_TRUE(label->setColor(QColor(0, 128, 0)).ok());
    context().removeObserver(token);
    EXPECT_EQ(told, 1);

    // Reads the icon by key, the way an observer of that key would, and must give the new colour
    // and not the red one.
    const QVariant icon = label->valueForKey(u"icon"_qs);
    ASSERT_TRUE(icon.canConvert<QImage>());
    EXPECT_EQ(pixelOf(icon.value<QImage>(), insideMask), QColor(0, 128, 0));

    // An object with a label shows the label's icon in lists.
    Person *person = personWith(label);
    EXPECT_EQ(pixelOf(person->labelImage(), insideMask), QColor(0, 128, 0));
}

TEST_F(LabelTest, IconWithoutAReadableColourShowsTheUnderlayOnly)
{
    Label *label = newLabel(u"Noteworthy"_qs);
    for (const QByteArray &stored : {QByteArray(), QByteArrayLiteral("not a colour archive")}) {
        // The primitive setter takes raw bytes, which setColor has no way to pass. The label had a
        // readable colour from newLabel, so the icon must also drop a colour it could show before.
        ASSERT_TRUE(label->setPrimitiveValueForKey(u"color"_qs, stored).ok());
        EXPECT_FALSE(label->color().isValid());
        const QImage icon = label->icon();
        ASSERT_EQ(icon.size(), QSize(16, 16));
        // The point where a colour would be drawn must now look like the bare underlay, not black
        // or transparent.
        EXPECT_EQ(pixelOf(icon, insideMask), pixelOf(underlay(), insideMask));
    }
}

TEST_F(LabelTest, LabelsCompareByTitleAsPlainStrings)
{
    struct Row {
        const char *left;
        const char *right;
        int expected;
    };
    // The order is by character code, so capitals come before small letters: "Zeta" sorts before
    // "alpha" because Z is 90 and a is 97. A comparison that ignores case would give 1 there and 0
    // for "A" and "a".
    const Row rows[] = {
        {"A", "a", -1},        {"a", "b", -1},      {"b", "A", 1},
        {"Zeta", "alpha", -1}, {"same", "same", 0}, {"", "A", -1},
    };
    for (const Row &row : rows) {
        Label *left = newLabel(QString::fromUtf8(row.left));
        Label *right = newLabel(QString::fromUtf8(row.right));
        EXPECT_EQ(left->compare(*right), row.expected) << row.left << " vs " << row.right;
        // Swapping the sides must flip the sign, which a sort relies on; equal titles give 0 both
        // ways.
        EXPECT_EQ(right->compare(*left), -row.expected) << row.right << " vs " << row.left;
    }
}

TEST_F(LabelTest, MenuListsNoLabelSeparatorAndTheLabelsByTitle)
{
    // Created in an order that is not the sorted one, so a menu that just lists the labels as they
    // were inserted fails.
    Label *b = newLabel(u"b"_qs);
    Label *upperA = newLabel(u"A"_qs);
    Label *a = newLabel(u"a"_qs);
    Label *untitled = newLabel(QString());
    ASSERT_TRUE(untitled->setValueForKey(u"title"_qs, QVariant()).ok());

    QList<ManagedObject *> chosen;
    const MenuData menu = Label::labelMenuWithManagedObjectContextAndBaseObjects(
        context(), {}, [&](const MenuItemData &item) { chosen.append(item.representedObject); });

    // One item for no label, the separator and four labels. It is an ASSERT because the lines
    // below index up to item 5.
    ASSERT_EQ(menu.items.size(), 6);
    const MenuItemData &noLabel = menu.items[0];
    EXPECT_EQ(noLabel.title, localizedString(u"_SharedSubView_Label_NoLabelPopUpItem"_qs));
    // The check before it would also pass if the lookup handed back the key itself; this one
    // proves that a real text was found.
    EXPECT_NE(noLabel.title, u"_SharedSubView_Label_NoLabelPopUpItem");
    EXPECT_EQ(noLabel.tag, -1);
    EXPECT_EQ(noLabel.representedObject, nullptr);
    EXPECT_TRUE(noLabel.isEnabled);
    EXPECT_TRUE(menu.items[1].isSeparator);
    EXPECT_FALSE(menu.items[1].isEnabled);

    // The missing title sorts like an empty string and comes first, followed by "A" (65), "a" (97)
    // and "b" (98).
    const Label *expected[] = {untitled, upperA, a, b};
    for (int i = 0; i < 4; ++i) {
        const MenuItemData &item = menu.items[i + 2];
        EXPECT_EQ(item.representedObject, expected[i]) << i;
        EXPECT_EQ(item.title, expected[i]->title()) << i;
        // Tags count the labels from 1 in menu order, so item 2 has tag 1 and item 5 has tag 4.
        // The tag -1 is left to the item for no label.
        EXPECT_EQ(item.tag, i + 1);
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isSeparator);
        EXPECT_EQ(pixelOf(item.image, insideMask), expected[i]->color()) << "each item shows its icon";
    }
    EXPECT_TRUE(menu.items[2].title.isEmpty()) << "an untitled label has an empty item title";

    // The action is the one given: choosing an item tells it the item's label.
    ASSERT_TRUE(menu.action);
    // Item 3 is the second label in the sorted order, "A". The list holding exactly one entry also
    // shows that building the menu did not run the action.
    menu.action(menu.items[3]);
    EXPECT_EQ(chosen, QList<ManagedObject *>{upperA});
}

TEST_F(LabelTest, MenuMarksTheLabelsOfTheSelection)
{
    Label *first = newLabel(u"First"_qs);
    Label *second = newLabel(u"Second"_qs);
    Person *withFirst = personWith(first);
    Person *alsoWithFirst = personWith(first);
    Person *withSecond = personWith(second);
    Person *unlabelled = personWith(nullptr);

    struct Row {
        const char *selection;
        QList<BaseObject *> objects;
        State noLabel;
        QList<State> labels; // First, Second
    };
    // A label is On when all objects have it, Mixed when some do and Off when none does; the item
    // for no label treats unlabelled objects the same way. An empty selection turns that item On.
    // In the last row a counted null would make both it and Second Mixed, so it must be left out
    // of the total too.
    const Row rows[] = {
        {"nothing", {}, State::On, {State::Off, State::Off}},
        {"one unlabelled", {unlabelled}, State::On, {State::Off, State::Off}},
        {"one labelled", {withFirst}, State::Off, {State::On, State::Off}},
        {"two with the same label", {withFirst, alsoWithFirst}, State::Off, {State::On, State::Off}},
        {"labelled and unlabelled", {withFirst, unlabelled}, State::Mixed, {State::Mixed, State::Off}},
        {"two labels", {withFirst, withSecond}, State::Off, {State::Mixed, State::Mixed}},
        {"all",
         {withFirst, alsoWithFirst, withSecond, unlabelled},
         State::Mixed,
         {State::Mixed, State::Mixed}},
        {"a missing object is skipped", {nullptr, withSecond}, State::Off, {State::Off, State::On}},
    };
    for (const Row &row : rows) {
        const MenuData menu =
            Label::labelMenuWithManagedObjectContextAndBaseObjects(context(), row.objects, MenuAction());
        // Two fixed items and the two labels; labelStates then returns exactly the pair to
        // compare.
        ASSERT_EQ(menu.items.size(), 4) << row.selection;
        EXPECT_EQ(menu.items[0].state, row.noLabel) << row.selection;
        EXPECT_EQ(menu.items[1].state, State::Off) << row.selection;
        EXPECT_EQ(labelStates(menu), row.labels) << row.selection;
    }
}

TEST_F(LabelTest, MenuOfSelectedLabelValuesMarksMixedForMoreThanOneValue)
{
    Label *first = newLabel(u"First"_qs);
    Label *second = newLabel(u"Second"_qs);
    struct Row {
        const char *values;
        QList<Label *> selected;
        State noLabel;
        QList<State> labels;
    };
    // This menu counts entries, not objects: one entry gives On, more than one gives Mixed for
    // each label found among them. So the same label twice is Mixed here, while two persons
    // sharing a label give On in the test above. A null entry stands for no label and counts as an
    // entry.
    const Row rows[] = {
        {"none", {}, State::On, {State::Off, State::Off}},
        {"the null marker", {nullptr}, State::On, {State::Off, State::Off}},
        {"one label", {second}, State::Off, {State::Off, State::On}},
        {"a label twice", {first, first}, State::Off, {State::Mixed, State::Off}},
        {"a label and the null marker", {nullptr, second}, State::Mixed, {State::Off, State::Mixed}},
    };
    for (const Row &row : rows) {
        const MenuData menu =
            Label::labelMenuWithManagedObjectContextAndSelectedLabels(context(), row.selected, MenuAction());
        ASSERT_EQ(menu.items.size(), 4) << row.values;
        EXPECT_EQ(menu.items[0].state, row.noLabel) << row.values;
        EXPECT_EQ(labelStates(menu), row.labels) << row.values;
    }

    // Labels of another document are not this document's: they appear nowhere and mark nothing.
    const std::unique_ptr<ObjectContext> other = reopen();
    // The second context is held until the end of the test, so the label stays valid while the
    // first context builds its menu.
    Label *foreign = createNewLabel(*other);
    ASSERT_NE(foreign, nullptr);
    const MenuData menu =
        Label::labelMenuWithManagedObjectContextAndSelectedLabels(context(), {foreign}, MenuAction());
    ASSERT_EQ(menu.items.size(), 4);
    // Differs from an empty list, which turns this item On: there is an entry, but it is neither
    // null nor one of the labels listed.
    EXPECT_EQ(menu.items[0].state, State::Off);
    // The parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(labelStates(menu), (QList<State>{State::Off, State::Off}));
}

} // namespace
