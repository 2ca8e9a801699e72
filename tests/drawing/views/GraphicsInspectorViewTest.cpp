/*
 * Drives the inspector as a user would and checks both the editors it shows and the values they
 * write. The Editor fixture joins a canvas and an inspector through one SelectionController: a
 * test adds objects, selects them on the canvas, finds the resulting field editor by its key and
 * operates the control inside it. The result is then read from the selected objects. Small
 * drawables defined between the tests supply property entries for the special cases.
 */
#include "drawing/views/GraphicsInspectorView.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/views/GraphicsInspectorFieldEditor.h"
#include "drawing/views/GraphicsView.h"
#include "drawing/views/SelectionController.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// An inspector column beside a canvas, wired as a chart editor wires them.
struct Editor {
    // The layer and the controller come before the window, so they still exist while the
    // inspector, a child of the window, is destroyed.
    Drawplane layer;
    SelectionController controller;
    QWidget window;
    GraphicsView *view = nullptr;
    GraphicsInspectorView *inspector = nullptr;

    Editor()
    {
        window.resize(260, 700);
        inspector = new GraphicsInspectorView(&window);
        // The tests rely on this size: the width of 240 gives the widths of the fields, and 80 is
        // the height expected when nothing is selected.
        inspector->resize(240, 80);
        inspector->move(10, 10);
        view = new GraphicsView(&layer);
        view->setInspectorArrayController(&controller);
        inspector->setSelectionArrayController(&controller);
        window.show();
    }
    // The view is created without a parent, so it has to be deleted here. The destructor's body
    // runs before the members go, so the layer and the controller are still there.
    ~Editor() { delete view; }

    template <typename T> std::shared_ptr<T> add(QPointF origin)
    {
        auto object = GraphicsBaseObject::create<T>(&layer);
        object->moveObjectTo(origin);
        layer.addGraphicsObject(object);
        return object;
    }
    // Gives nullptr when no editor has the key. The set of editors follows the selection, so the
    // tests look an editor up again after selecting something else.
    GraphicsInspectorBaseFieldEditor *editorFor(const QString &key) const
    {
        for (GraphicsInspectorBaseFieldEditor *editor : inspector->fieldEditors()) {
            if (editor->key() == key)
                return editor;
        }
        return nullptr;
    }
    // Keeps the inspector's order, so a comparison with a list checks the sequence as well as the
    // presence of the editors.
    QStringList keys() const
    {
        QStringList list;
        for (GraphicsInspectorBaseFieldEditor *editor : inspector->fieldEditors())
            list << editor->key();
        return list;
    }
    // Saves a picture for a person to look at; nothing is compared with it.
    void screenshot(const QString &name)
    {
        window.grab().save(DrawingTestSupport::screensDirectory() + u"/"_s + name);
    }
};

TEST(GraphicsInspectorView, OneBoxInOrderWithMargins)
{
    Editor editor;
    auto box = editor.add<GraphicsFramedBox>({0, 0});
    editor.view->setSelectedObjects({box});
    // The topics are entries like the others, and each stands ahead of the fields it introduces.
    EXPECT_EQ(editor.keys(), (QStringList{u"geometryTopic"_s, u"virtualWidthForWidthSlider"_s,
                                          u"virtualHeightForHeightSlider"_s, u"rotation"_s, u"roundEdges"_s,
                                          u"borderFillTopic"_s, u"borderColor"_s, u"fillColor"_s,
                                          u"borderWidth"_s, u"shadow"_s, u"showReflection"_s}));
    // Follows the stacking from the top: each editor begins 5 below the end of the one before, so
    // after a first editor 20 high the second would stand at 25. Topics take the full width of
    // 240, other fields leave 10 free on either side, hence 220.
    int y = 0;
    for (GraphicsInspectorBaseFieldEditor *field : editor.inspector->fieldEditors()) {
        EXPECT_EQ(field->y(), y) << field->key().toStdString();
        const bool topic = field->key().endsWith(u"Topic"_s);
        EXPECT_EQ(field->x(), topic ? 0 : 10);
        EXPECT_EQ(field->width(), topic ? 240 : 220);
        y += field->height() + 5;
    }
    // The running sum also holds the gap after the last editor, so the inspector ends 5 below it.
    EXPECT_EQ(editor.inspector->height(), y);
    EXPECT_FALSE(editor.inspector->noObjectSelectedText()->isVisible());
    editor.screenshot(u"drawing-inspector-one-box.png"_s);
}

TEST(GraphicsInspectorView, BoxAndLineShareOnlyWhatBothDescribe)
{
    Editor editor;
    auto box = editor.add<GraphicsFramedBox>({0, 0});
    auto line = editor.add<GraphicsLine>({200, 0});
    // The spy has to exist before the selection changes, or it would miss the signal. At least one
    // signal is asked for, so a rebuild may announce itself more than once.
    QSignalSpy rebuilt(editor.inspector, &GraphicsInspectorView::frameChanged);
    editor.view->setSelectedObjects({box, line});
    // The topics go too: only an entry found in both objects stays.
    EXPECT_EQ(editor.keys(), QStringList{u"shadow"_s});
    EXPECT_GE(rebuilt.count(), 1);
    editor.screenshot(u"drawing-inspector-box-and-line.png"_s);

    // The check box writes every selected object.
    auto *check = editor.editorFor(u"shadow"_s)->findChild<QCheckBox *>();
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isChecked());
    check->click();
    EXPECT_FALSE(box->boolProperty(u"shadow"_s, true));
    EXPECT_FALSE(line->boolProperty(u"shadow"_s, true));
}

TEST(GraphicsInspectorView, NothingSelected)
{
    Editor editor;
    auto box = editor.add<GraphicsFramedBox>({0, 0});
    editor.view->setSelectedObjects({box});
    // Selecting the box first makes this a real change: the editors have to disappear, the notice
    // has to come back and the height has to shrink again.
    editor.view->setSelectedObjects({});
    EXPECT_TRUE(editor.controller.content().empty());
    EXPECT_TRUE(editor.inspector->fieldEditors().empty());
    EXPECT_TRUE(editor.inspector->noObjectSelectedText()->isVisible());
    EXPECT_EQ(editor.inspector->noObjectSelectedText()->text(), u"No Object Selected"_s);
    EXPECT_EQ(editor.inspector->height(), 80);
    editor.screenshot(u"drawing-inspector-nothing.png"_s);
}

TEST(GraphicsInspectorView, SlidersPopUpsColoursAndTextChangeEverySelectedObject)
{
    Editor editor;
    auto a = editor.add<GraphicsFramedTextBox>({0, 0});
    auto b = editor.add<GraphicsFramedTextBox>({300, 0});
    editor.view->setSelectedObjects({a, b});

    auto *slider = editor.editorFor(u"rotation"_s)->findChild<QAbstractSlider *>();
    ASSERT_TRUE(slider);
    // The slider's range stands for a full turn, so a quarter of it is 90 degrees. The tolerance
    // allows for a range that does not divide evenly by four.
    slider->setValue(slider->maximum() / 4);
    EXPECT_NEAR(a->rotation(), 90, 0.5);
    EXPECT_NEAR(b->rotation(), 90, 0.5);
    // The slider follows the first object's value written elsewhere.
    a->rotateObjectBy(180);
    EXPECT_EQ(slider->value(), slider->maximum() / 2);

    // A fixed answer takes the place of asking the user for a colour, so the click below can
    // complete unattended. The chooser is set on the class, not on one editor.
    GraphicsInspectorBaseFieldEditor::setColorChooser(
        [](const QColor &, QWidget *) { return QColor(10, 200, 30); });
    auto *well = editor.editorFor(u"fillColor"_s)->findChild<QPushButton *>();
    ASSERT_TRUE(well);
    well->click();
    EXPECT_EQ(a->colorProperty(u"fillColor"_s), QColor(10, 200, 30));
    EXPECT_EQ(b->colorProperty(u"fillColor"_s), QColor(10, 200, 30));
    // Takes the replacement back, as it would otherwise stay in force for later tests.
    GraphicsInspectorBaseFieldEditor::setColorChooser({});

    auto *text = editor.editorFor(u"attributedString"_s)->findChild<QTextEdit *>();
    ASSERT_TRUE(text);
    text->setFocus();
    // With everything selected, the first key replaces the old text and the others are added to
    // it.
    text->selectAll();
    QTest::keyClicks(text, u"Karl"_s);
    EXPECT_EQ(text->toPlainText(), u"Karl"_s) << "the echo of each write does not replace the typing";
    // Looks at the second object, to show that typing reaches more than the first one.
    EXPECT_TRUE(b->richTextProperty(u"attributedString"_s).contains(u"Karl"_s));

    // A line's pop-up menus write the chosen index.
    auto line = editor.add<GraphicsLine>({0, 300});
    editor.view->setSelectedObjects({line});
    auto *style = editor.editorFor(u"lineStyle"_s)->findChild<QComboBox *>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->count(), 3);
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the test emits it itself.
    style->setCurrentIndex(2);
    Q_EMIT style->activated(2);
    EXPECT_EQ(line->numberProperty(u"lineStyle"_s), 2);
    // Checks the stored type as well, since a number of another type could compare equal to 2
    // above.
    EXPECT_EQ(line->properties().value(u"lineStyle"_s).typeId(), QMetaType::Int);
}

// A drawable whose two properties have equal entries, and one whose editor does not exist.
class TwinKnobs final : public GraphicsBox {
protected:
    // The base class has to run first, as its entries are the ones being cleared. Its properties
    // stay; only what the inspector is offered changes.
    void addStandardProperties() override
    {
        GraphicsBox::addStandardProperties();
        m_userInterfaceProperties.clear();
        // One entry is used for both keys, so editor, label and order agree and only the key tells
        // the two apart.
        InspectorEntry same = InspectorEntry::editor(u"CheckBox"_s, u"_Shadow"_s, 1);
        m_properties.insert(u"left"_s, false);
        m_properties.insert(u"right"_s, false);
        m_userInterfaceProperties.insert(u"left"_s, same);
        m_userInterfaceProperties.insert(u"right"_s, same);
        m_userInterfaceProperties.insert(u"missing"_s, InspectorEntry::editor(u"Bogus"_s, u"_Text"_s, 2));
    }
};

TEST(GraphicsInspectorView, EqualEntriesKeepTheirOwnKeysAndUnknownEditorsAreSkipped)
{
    Editor editor;
    auto twins = editor.add<TwinKnobs>({0, 0});
    editor.view->setSelectedObjects({twins});
    // The entry with the unknown editor is left out, and the two beside it still appear.
    EXPECT_EQ(editor.keys(), (QStringList{u"left"_s, u"right"_s}));
    // Clicks the second twin, because a mix-up of equal entries would show as a write to the
    // first.
    editor.editorFor(u"right"_s)->findChild<QCheckBox *>()->click();
    EXPECT_TRUE(twins->boolProperty(u"right"_s));
    EXPECT_FALSE(twins->boolProperty(u"left"_s));
}

TEST(GraphicsInspectorView, TheProgramCanReplaceAnEditor)
{
    class Marked final : public GraphicsInspectorBaseFieldEditor {
    public:
        using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;

    protected:
        // An unusual height serves as the mark by which the test recognises this class.
        void buildControls() override { m_height = 7; }
    };
    // The name registered is the entry's "NumberField" with "GraphicsInspectorFieldEditor" before
    // it. The registration has to come before the selection, which is when the editors are built.
    GraphicsInspectorBaseFieldEditor::registerEditorClass(
        u"GraphicsInspectorFieldEditorNumberField"_s,
        [](GraphicsObjectPtr object, std::vector<GraphicsObjectPtr> others, QString key,
           GraphicsInspectorView *inspector) {
            return new Marked(std::move(object), std::move(others), std::move(key), inspector);
        });
    class Numbered final : public GraphicsBox {
    protected:
        void addStandardProperties() override
        {
            GraphicsBox::addStandardProperties();
            m_userInterfaceProperties.clear();
            m_properties.insert(u"count"_s, 3);
            m_userInterfaceProperties.insert(u"count"_s,
                                             InspectorEntry::editor(u"NumberField"_s, QString(), 1));
        }
    };
    Editor editor;
    auto numbered = editor.add<Numbered>({0, 0});
    editor.view->setSelectedObjects({numbered});
    // An assertion that ends the test, because front() must not be called on an empty list.
    ASSERT_EQ(editor.inspector->fieldEditors().size(), 1u);
    EXPECT_EQ(editor.inspector->fieldEditors().front()->height(), 7);
}

// A box with a caption in rich text under a key of its own, as a chart drawable may have.
class CaptionBox final : public GraphicsBox {
protected:
    // The entries of the base class are kept here, so the caption is one field among others and
    // has to be found by its key.
    void addStandardProperties() override
    {
        GraphicsBox::addStandardProperties();
        m_properties.insert(u"caption"_s, AttributedString::value(u"<b>Anna</b>"_s));
        m_userInterfaceProperties.insert(u"caption"_s, InspectorEntry::editor(u"TextView"_s, u"_Text"_s, 1));
    }
};

// The text editor edits rich text or a plain string as the first object's value is, whatever the
// property's name.
TEST(GraphicsInspectorView, TheTextEditorTakesItsModeFromTheValue)
{
    // The object is made by a function because it needs the layer of an Editor, and each case has
    // an Editor of its own.
    struct Case {
        const char *name;
        std::function<GraphicsObjectPtr(Editor &)> make;
        QString key;
        bool rich;
    };
    const Case cases[] = {
        {"a text box's rich text",
         [](Editor &e) {
             return e.add<GraphicsFramedTextBox>({0, 0});
         },
         u"attributedString"_s, true},
        {"a plain string under the rich text's name",
         [](Editor &e) {
             auto box = e.add<GraphicsFramedTextBox>({0, 0});
             // The value is replaced before the object is selected, so the editor is built with
             // the plain string in place.
             box->setPropertyValue(u"attributedString"_s, u"plain <b>text</b>"_s);
             return box;
         },
         u"attributedString"_s, false},
        {"rich text under another name",
         [](Editor &e) {
             return e.add<CaptionBox>({0, 0});
         },
         u"caption"_s, true},
    };
    for (const Case &c : cases) {
        Editor editor;
        const GraphicsObjectPtr object = c.make(editor);
        editor.view->setSelectedObjects({object});
        GraphicsInspectorBaseFieldEditor *field = editor.editorFor(c.key);
        ASSERT_TRUE(field) << c.name;
        auto *text = field->findChild<QTextEdit *>();
        ASSERT_TRUE(text) << c.name;
        text->setFocus();
        text->selectAll();
        // The angle brackets tell the modes apart: rich text has to store them escaped, as
        // &lt;i&gt;, while a plain string keeps them as typed.
        QTest::keyClicks(text, u"Karl <i>"_s);
        const QVariant written = object->propertyValue(c.key);
        // The kind of value must survive the typing: rich text stays rich text and a string stays
        // a string.
        EXPECT_EQ(AttributedString::holds(written), c.rich) << c.name;
        if (c.rich)
            EXPECT_TRUE(written.value<AttributedString>().html.contains(u"Karl &lt;i&gt;"_s)) << c.name;
        else
            EXPECT_EQ(written.toString(), u"Karl <i>"_s) << c.name;
    }
}

} // namespace
