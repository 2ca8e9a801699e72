/*
 * Implements the widgets that edit one property of the selected drawables, along with the registry
 * that finds them by class name. create() runs a factory and then finishConstruction(), which adds
 * the title, builds the controls and binds them to the first object. From then on a user action
 * goes through applyValue() to every object, and a change in the first object comes back through
 * its observer to valueChanged(), which refreshes the control. Controls that would signal on a
 * refresh are blocked meanwhile, so showing a value does not write it.
 */
#include "drawing/views/GraphicsInspectorFieldEditor.h"

#include "drawing/objects/AttributedString.h"
#include "drawing/objects/RichTextDocument.h"
#include "drawing/views/GraphicsInspectorView.h"
#include "platform/images/Images.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDial>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A function-local static is built on first use, so another file's static initialiser can register
// an editor before main() without depending on initialisation order.
QHash<QString, GraphicsInspectorBaseFieldEditor::Factory> &editorClasses()
{
    static QHash<QString, GraphicsInspectorBaseFieldEditor::Factory> byName;
    return byName;
}

// Empty until setColorChooser() fills it; chooseColor() takes an empty function as the request for
// the standard dialog.
GraphicsInspectorBaseFieldEditor::ColorChooser &colorChooser()
{
    static GraphicsInspectorBaseFieldEditor::ColorChooser chooser;
    return chooser;
}

QFont smallFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// ---- the seven editors of the library

class CheckBoxEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;

protected:
    void buildControls() override
    {
        m_box = new QCheckBox(userInterfacePropertyForKey().checkBoxTitle, this);
        m_box->setFont(smallFont(11));
        placeControl(m_box, 20);
        connect(m_box, &QCheckBox::toggled, this, [this](bool on) { applyValue(on); });
    }
    // Without the blocker setChecked() would emit toggled, and merely showing the first object's
    // value would write it to all the other selected objects.
    void valueChanged() override
    {
        const QSignalBlocker block(m_box);
        m_box->setChecked(currentValue().toDouble() != 0);
    }

private:
    QCheckBox *m_box = nullptr;
};

class ColorPickerEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;
    // What choosing a colour in the dialog does; tests call it directly.
    void setColor(const QColor &colour)
    {
        // A cancelled colour dialog answers with an invalid colour, which stops here, so the
        // objects keep what they had.
        if (colour.isValid())
            applyValue(colour);
    }

protected:
    void buildControls() override
    {
        m_well = new QPushButton(this);
        m_well->setAccessibleName(userInterfacePropertyForKey().editorTitle);
        placeControl(m_well, 30);
        connect(m_well, &QPushButton::clicked, this,
                [this] { setColor(chooseColor(currentValue().value<QColor>(), this)); });
    }
    void valueChanged() override
    {
        // HexArgb keeps the alpha in the style: red at alpha 128 becomes #80ff0000. A value that
        // is no valid colour shows a dash on an unfilled well.
        const QColor colour = currentValue().value<QColor>();
        m_well->setStyleSheet(colour.isValid() ? u"background-color: %1; border: 1px solid #888;"_s.arg(
                                                     colour.name(QColor::HexArgb))
                                               : u"border: 1px solid #888;"_s);
        m_well->setText(colour.isValid() ? QString() : u"\u2014"_s);
    }

private:
    QPushButton *m_well = nullptr;
};

class PopUpEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;

protected:
    void buildControls() override
    {
        m_button = new QComboBox(this);
        m_button->setFont(smallFont(11));
        const QStringList options = userInterfacePropertyForKey().options;
        // Each item carries its index as data, and that index is what gets stored as the
        // property's value, so reordering the options changes what stored values mean.
        for (int i = 0; i < options.size(); ++i)
            m_button->addItem(options[i], i);
        placeControl(m_button, 22);
        // activated comes only from a choice by the user, not from setCurrentIndex(), and also
        // when the current item is picked again.
        connect(m_button, &QComboBox::activated, this,
                [this](int index) { applyValue(m_button->itemData(index).toInt()); });
    }
    void valueChanged() override
    {
        const QSignalBlocker block(m_button);
        // The value is cut to a whole number before the lookup: 2.7 selects the item with data 2.
        // A number outside the options gives -1 from findData(), which leaves the box with nothing
        // selected.
        m_button->setCurrentIndex(m_button->findData(int(currentValue().toDouble())));
    }

private:
    QComboBox *m_button = nullptr;
};

// Maps a property range onto a fixed scale of whole slider positions, because Qt's sliders hold
// integers only.
class SliderEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;
    static constexpr int steps = 1000;

protected:
    void buildControls() override
    {
        const InspectorEntry entry = userInterfacePropertyForKey();
        m_minimum = entry.minValue;
        // An empty or reversed range is widened to one unit, since valueChanged() divides by the
        // difference: limits 5 and 5 become 5 to 6.
        m_maximum = entry.maxValue > entry.minValue ? entry.maxValue : entry.minValue + 1;
        if (entry.circular) {
            m_slider = new QDial(this);
        } else {
            auto *slider = new QSlider(Qt::Horizontal, this);
            if (entry.numberOfTickMarks > 1) {
                slider->setTickPosition(QSlider::TicksBelow);
                // Ticks at both ends leave one gap fewer than marks: 5 marks give 1000 / 4 = 250
                // positions between them. The check for more than one mark also keeps the divisor
                // above zero.
                slider->setTickInterval(steps / (entry.numberOfTickMarks - 1));
            }
            m_slider = slider;
        }
        m_slider->setRange(0, steps);
        placeControl(m_slider, entry.circular ? 40 : 20);
        // Only the first object hears the begin and end of a drag.
        connect(m_slider, &QAbstractSlider::sliderPressed, this, [this, entry] {
            if (!entry.beginSelector.isEmpty())
                m_object->performSelector(entry.beginSelector);
        });
        connect(m_slider, &QAbstractSlider::sliderReleased, this, [this, entry] {
            if (!entry.endSelector.isEmpty())
                m_object->performSelector(entry.endSelector);
        });
        // With limits 0 to 20, position 250 writes 0 + 20 * 250 / 1000 = 5. The product is a
        // double before the division, so no fraction is lost.
        connect(m_slider, &QAbstractSlider::valueChanged, this,
                [this](int position) { applyValue(m_minimum + (m_maximum - m_minimum) * position / steps); });
    }
    void valueChanged() override
    {
        // Rounding to a position is not exact. Unblocked, the slider would write its rounded value
        // back over the property it has just shown.
        const QSignalBlocker block(m_slider);
        const double value = currentValue().toDouble();
        // The inverse of the mapping in buildControls(): 5 in 0 to 20 gives position 250. Values
        // outside the limits are held at the ends by the slider's own range.
        m_slider->setValue(int(std::lround((value - m_minimum) / (m_maximum - m_minimum) * steps)));
    }

private:
    QAbstractSlider *m_slider = nullptr;
    double m_minimum = 0;
    double m_maximum = 1;
};

class TextViewEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;

protected:
    void buildControls() override
    {
        // The mode is decided once, by the first object's value: a plain string is edited as
        // one, anything else as rich text.
        m_rich = currentValue().typeId() != QMetaType::QString;
        m_text = new QTextEdit(this);
        m_text->setAcceptRichText(m_rich);
        // valueChanged() casts the document to RichTextDocument whenever m_rich is set, so this
        // replacement must come before the first refresh. The text widget owns it as its parent.
        if (m_rich)
            m_text->setDocument(new RichTextDocument(m_text));
        placeControl(m_text, 80);
        connect(m_text, &QTextEdit::textChanged, this, [this] {
            // The flag must surround the whole write: an echo would set the entire text again and
            // throw the cursor back to the start in the middle of typing.
            setIgnoringEcho(true);
            applyValue(m_rich ? AttributedString::value(m_text->toHtml()) : QVariant(m_text->toPlainText()));
            setIgnoringEcho(false);
        });
    }
    void valueChanged() override
    {
        const QSignalBlocker block(m_text);
        // In rich mode a value that holds no AttributedString shows as empty text; in plain mode
        // the string is set without any reading of markup.
        const QVariant value = currentValue();
        if (m_rich)
            static_cast<RichTextDocument *>(m_text->document())
                ->setRichText(AttributedString::holds(value) ? value.value<AttributedString>().html
                                                             : QString());
        else
            m_text->setPlainText(value.toString());
    }

private:
    QTextEdit *m_text = nullptr;
    bool m_rich = false;
};

class NumberFieldEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;

protected:
    void buildControls() override
    {
        m_field = new QLineEdit(this);
        placeControl(m_field, 22);
        // The text is written as a string when Return is pressed or the field loses the focus, so
        // half-typed numbers do not reach the objects.
        connect(m_field, &QLineEdit::editingFinished, this, [this] { applyValue(m_field->text()); });
    }
    // No blocker is needed, because setText() does not emit editingFinished.
    void valueChanged() override { m_field->setText(currentValue().toString()); }

private:
    QLineEdit *m_field = nullptr;
};

// A heading between editors. It shows no property value, so bindControls() sets up no observer for
// it and unbindControls() has nothing to undo.
class TopicEditor final : public GraphicsInspectorBaseFieldEditor {
public:
    using GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor;
    void unbindControls() override {}

protected:
    void buildControls() override
    {
        auto *label = new QLabel(userInterfacePropertyForKey().title, this);
        label->setFont(smallFont(12, true));
        label->setGeometry(5, 1, 95, 19);
        label->setTextFormat(Qt::PlainText);
        m_label = label;
        m_height = 20;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QImage background = Images::imageNamed(u"InspectorTopicBackground.png"_s, QWidget::size());
        if (!background.isNull())
            painter.drawImage(rect(), background);
    }
    // Replaces the base class's layout, which knows only the title and control it placed itself;
    // this label is neither.
    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(5, 1, std::max(0, width() - 5), 19); }

private:
    QLabel *m_label = nullptr;
};

template <typename T> GraphicsInspectorBaseFieldEditor::Factory factoryFor()
{
    return [](GraphicsObjectPtr object, std::vector<GraphicsObjectPtr> others, QString key,
              GraphicsInspectorView *inspector) -> GraphicsInspectorBaseFieldEditor * {
        return new T(std::move(object), std::move(others), std::move(key), inspector);
    };
}

void registerLibraryEditors()
{
    // The static's initialiser runs once, however often the function is called, so later lookups
    // cost only a check.
    [[maybe_unused]] static const bool registered = [] {
        auto &classes = editorClasses();
        const auto add = [&classes](const QString &name, GraphicsInspectorBaseFieldEditor::Factory factory) {
            // Keeps an entry that already has the name, so the library's defaults do not displace
            // it.
            if (!classes.contains(name))
                classes.insert(name, std::move(factory));
        };
        add(u"GraphicsInspectorFieldEditorCheckBox"_s, factoryFor<CheckBoxEditor>());
        add(u"GraphicsInspectorFieldEditorColorPicker"_s, factoryFor<ColorPickerEditor>());
        add(u"GraphicsInspectorFieldEditorPopUp"_s, factoryFor<PopUpEditor>());
        add(u"GraphicsInspectorFieldEditorSlider"_s, factoryFor<SliderEditor>());
        add(u"GraphicsInspectorFieldEditorTextView"_s, factoryFor<TextViewEditor>());
        add(u"GraphicsInspectorFieldEditorNumberField"_s, factoryFor<NumberFieldEditor>());
        add(u"GraphicsInspectorFieldEditorTopic"_s, factoryFor<TopicEditor>());
        return true;
    }();
}

} // namespace

// Only stores its arguments. Virtual buildControls() cannot reach the derived class from here,
// which is why create() calls finishConstruction() afterwards. The widget starts without a parent,
// and the inspector adopts it later.
GraphicsInspectorBaseFieldEditor::GraphicsInspectorBaseFieldEditor(
    GraphicsObjectPtr object, std::vector<GraphicsObjectPtr> otherObjects, QString key,
    GraphicsInspectorView *inspector)
    : m_object(std::move(object)), m_otherObjects(std::move(otherObjects)), m_key(std::move(key)),
      m_inspector(inspector)
{
    resize(100, 20);
}

// The observer's callback holds this, so it must be gone before the editor is. Token 0 means none
// is registered, as after unbindControls().
GraphicsInspectorBaseFieldEditor::~GraphicsInspectorBaseFieldEditor()
{
    if (m_observer && m_object)
        m_object->removeObserver(m_observer);
}

void GraphicsInspectorBaseFieldEditor::setColorChooser(ColorChooser chooser)
{
    colorChooser() = std::move(chooser);
}

QColor GraphicsInspectorBaseFieldEditor::chooseColor(const QColor &initial, QWidget *parent)
{
    if (colorChooser())
        return colorChooser()(initial, parent);
    return QColorDialog::getColor(initial, parent, QString(), QColorDialog::ShowAlphaChannel);
}

void GraphicsInspectorBaseFieldEditor::registerEditorClass(const QString &className, Factory factory)
{
    // The library's editors go in first, so that insert() replaces one of them when the names are
    // equal.
    registerLibraryEditors();
    editorClasses().insert(className, std::move(factory));
}

GraphicsInspectorBaseFieldEditor *
GraphicsInspectorBaseFieldEditor::create(const QString &className, GraphicsObjectPtr object,
                                         std::vector<GraphicsObjectPtr> otherObjects, QString key,
                                         GraphicsInspectorView *inspector)
{
    registerLibraryEditors();
    // value() gives an empty function for an unknown name, which is answered with null before
    // anything is built.
    const Factory factory = editorClasses().value(className);
    if (!factory)
        return nullptr;
    GraphicsInspectorBaseFieldEditor *editor =
        factory(std::move(object), std::move(otherObjects), std::move(key), inspector);
    if (editor)
        editor->finishConstruction();
    return editor;
}

void GraphicsInspectorBaseFieldEditor::finishConstruction()
{
    // The title comes first because its height becomes m_controlTop, which placeControl() reads
    // when buildControls() runs. Binding comes last because it calls valueChanged(), which needs
    // the controls.
    const InspectorEntry entry = userInterfacePropertyForKey();
    if (entry.editorClass != u"Topic"_s && !entry.editorTitle.isEmpty())
        m_controlTop = addTitleForEditor(entry.editorTitle);
    buildControls();
    bindControls();
}

void GraphicsInspectorBaseFieldEditor::bindControls()
{
    if (userInterfacePropertyForKey().editorClass == u"Topic"_s)
        return;
    // Only the first object is observed; the others receive writes, but changes made to them
    // elsewhere are not shown.
    m_observer = m_object->addObserver(GraphicsBaseObject::keyPathForProperty(m_key),
                                       [this](GraphicsBaseObject &, const QString &) {
                                           if (!m_ignoringEcho)
                                               valueChanged();
                                       });
    valueChanged();
}

void GraphicsInspectorBaseFieldEditor::unbindControls()
{
    if (m_observer && m_object)
        m_object->removeObserver(m_observer);
    // Resetting the token keeps a second call, or the destructor, from removing the observer
    // again.
    m_observer = 0;
}

void GraphicsInspectorBaseFieldEditor::applyValue(const QVariant &value)
{
    const QString keyPath = GraphicsBaseObject::keyPathForProperty(m_key);
    m_object->setValueForKeyPath(value, keyPath);
    for (const GraphicsObjectPtr &other : m_otherObjects)
        other->setValueForKeyPath(value, keyPath);
}

InspectorEntry GraphicsInspectorBaseFieldEditor::userInterfacePropertyForKey() const
{
    // A key the first object does not describe yields a default entry, not an error.
    return m_object->userInterfaceProperties().value(m_key);
}

QVariant GraphicsInspectorBaseFieldEditor::currentValue() const
{
    return m_object->valueForKeyPath(GraphicsBaseObject::keyPathForProperty(m_key));
}

// The returned 16 is where the control starts, and resizeEvent() uses the same height, so the two
// must change together.
int GraphicsInspectorBaseFieldEditor::addTitleForEditor(const QString &title, int titleLeftOffset)
{
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(smallFont(11, true));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, m_inspector ? m_inspector->textColor() : QColor(Qt::black));
    m_title->setPalette(palette);
    m_title->setGeometry(titleLeftOffset, 0, 100, 16);
    return 16;
}

void GraphicsInspectorBaseFieldEditor::placeControl(QWidget *control, int height)
{
    m_control = control;
    // The control first gets the width for the constructor's 100 pixels, so 80 beside a margin of
    // 20; resizeEvent() fits it later. A 20 pixel slider under a title makes the editor 16 + 20 =
    // 36 high.
    const int left = m_inspector ? m_inspector->leftMarginForMainControls() : 20;
    control->setGeometry(left, m_controlTop, 100 - left, height);
    m_height = m_controlTop + height;
}

void GraphicsInspectorBaseFieldEditor::resizeEvent(QResizeEvent *)
{
    if (m_title)
        m_title->setGeometry(m_title->x(), 0, std::max(0, width() - m_title->x()), 16);
    if (m_control) {
        // Only widths follow the editor: 280 pixels leave 260 for the control. The lower bound of
        // 0 covers an editor narrower than its margin.
        const int left = m_inspector ? m_inspector->leftMarginForMainControls() : 20;
        m_control->setGeometry(left, m_controlTop, std::max(0, width() - left), m_control->height());
    }
}
