/*
 * Builds a column of field editors for the current content of a selection controller. Every change
 * of that content leads to updateFieldEditors(), which discards the old editors and creates new
 * ones from the first object's entries, filtered by what the other objects also describe. The
 * editors are child widgets stacked by a running y, and the total sets the fixed height. When
 * nothing results, a centred label takes their place.
 */
#include "drawing/views/GraphicsInspectorView.h"

#include "drawing/objects/InspectorEntry.h"
#include "drawing/views/GraphicsInspectorFieldEditor.h"
#include "drawing/views/SelectionController.h"

#include <QLabel>
#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(inspectorLog, "arborly.drawplane.inspector")

} // namespace

GraphicsInspectorView::GraphicsInspectorView(QWidget *parent) : QWidget(parent)
{
    m_noObjectSelectedText = new QLabel(drawplaneString(u"_NoDrawplaneObjectSelected"_s), this);
    m_noObjectSelectedText->setTextFormat(Qt::PlainText);
    m_noObjectSelectedText->setAlignment(Qt::AlignCenter);
    QFont font = m_noObjectSelectedText->font();
    font.setBold(true);
    font.setPixelSize(12);
    m_noObjectSelectedText->setFont(font);
    // Needs the label created above, whose palette it sets. updateFieldEditors() likewise shows or
    // hides that label, so it has to come last.
    setTextColor(m_textColor);
    updateFieldEditors();
}

// The editors are children and are deleted later, by QWidget's destructor. Unbinding them here
// ends their callbacks while this object is still whole.
GraphicsInspectorView::~GraphicsInspectorView()
{
    for (GraphicsInspectorBaseFieldEditor *editor : m_fieldEditors)
        editor->unbindControls();
}

void GraphicsInspectorView::setSelectionArrayController(SelectionController *controller)
{
    // Without the disconnect a replaced controller would go on triggering rebuilds. Null is
    // accepted and leads to the empty state.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &SelectionController::contentChanged, this,
                &GraphicsInspectorView::updateFieldEditors);
    updateFieldEditors();
}

void GraphicsInspectorView::setTextColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    // Editors read this colour while their titles are being built, so titles already shown keep
    // theirs until the next rebuild.
    m_textColor = colour;
    QPalette palette = m_noObjectSelectedText->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_noObjectSelectedText->setPalette(palette);
}

// The test runs one way and compares the names of the entry keys, not their values. If the first
// entry has a, b and c, another with a and b passes, but one with a and d fails. With a single
// object selected there is nothing to compare and the property is shown.
bool GraphicsInspectorView::shouldShowFieldEditorForProperty(
    const QString &key, const InspectorEntries &firstEntries,
    const std::vector<InspectorEntries> &otherEntries)
{
    const auto first = firstEntries.constFind(key);
    if (first == firstEntries.cend())
        return false;
    const QStringList firstKeys = first->presentKeys();
    for (const InspectorEntries &entries : otherEntries) {
        const auto other = entries.constFind(key);
        if (other == entries.cend())
            return false;
        for (const QString &entryKey : other->presentKeys()) {
            if (!firstKeys.contains(entryKey))
                return false;
        }
    }
    return true;
}

void GraphicsInspectorView::updateFieldEditors()
{
    // deleteLater() waits for the event loop, so an editor whose own edit led to this rebuild is
    // not destroyed beneath its running code. Unbinding and hiding take effect at once.
    for (GraphicsInspectorBaseFieldEditor *editor : m_fieldEditors) {
        editor->unbindControls();
        editor->hide();
        editor->deleteLater();
    }
    m_fieldEditors.clear();

    int y = 0;
    const std::vector<GraphicsObjectPtr> content =
        m_controller ? m_controller->content() : std::vector<GraphicsObjectPtr>();
    if (!content.empty() && content.front()) {
        const GraphicsObjectPtr first = content.front();
        // Everything after the first object: these receive the edits but do not supply the values
        // shown.
        const std::vector<GraphicsObjectPtr> others(content.begin() + 1, content.end());
        std::vector<InspectorEntries> otherEntries;
        for (const GraphicsObjectPtr &other : others)
            otherEntries.push_back(other->userInterfaceProperties());
        // Each entry keeps its own key (two equal entries get two editors); entries without an
        // order come first, ties go by key so the column is the same every time.
        std::vector<std::pair<QString, InspectorEntry>> entries;
        const InspectorEntries &firstEntries = first->userInterfaceProperties();
        for (auto it = firstEntries.cbegin(); it != firstEntries.cend(); ++it)
            entries.emplace_back(it.key(), it.value());
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            const int oa = a.second.order ? *a.second.order + 1 : 0;
            const int ob = b.second.order ? *b.second.order + 1 : 0;
            // Presence is compared before the number, because an order of -1 also gives 0 in oa
            // and would otherwise tie with an entry that has no order.
            const bool aHas = a.second.order.has_value();
            const bool bHas = b.second.order.has_value();
            if (aHas != bHas)
                return !aHas;
            if (oa != ob)
                return oa < ob;
            return a.first < b.first;
        });
        for (const auto &[key, entry] : entries) {
            if (!shouldShowFieldEditorForProperty(key, firstEntries, otherEntries) ||
                entry.editorClass.isEmpty() || !entry.userEditableFromInspector)
                continue;
            const QString className = u"GraphicsInspectorFieldEditor"_s + entry.editorClass;
            GraphicsInspectorBaseFieldEditor *editor =
                GraphicsInspectorBaseFieldEditor::create(className, first, others, key, this);
            // An unknown editor class costs only its own row; the remaining entries are still
            // shown.
            if (!editor) {
                qCWarning(inspectorLog, "No Field Editor found for %s", qPrintable(className));
                continue;
            }
            const int margin = entry.editorClass == u"Topic"_s ? 0 : m_leftRightMargin;
            editor->setParent(this);
            editor->setGeometry(margin, y, std::max(0, width() - 2 * margin), editor->editorHeight());
            editor->show();
            m_fieldEditors.push_back(editor);
            // With a gap of 5, a topic of height 20 puts the next editor at 25; if that one is 36
            // high, the column ends at 25 + 36 + 5 = 66, with the last gap included.
            y = y + editor->editorHeight() + m_topBottomMargin;
        }
    }
    if (y > 0) {
        setFixedHeight(y);
        m_noObjectSelectedText->hide();
    } else {
        m_noObjectSelectedText->setGeometry(0, 0, width(), 80);
        m_noObjectSelectedText->show();
        setFixedHeight(80);
    }
    Q_EMIT frameChanged();
}

void GraphicsInspectorView::resizeEvent(QResizeEvent *)
{
    // The editor's x is the margin it was given at creation, 0 for topics, so it serves for both
    // sides: at width 300 a margin of 10 leaves 280.
    for (GraphicsInspectorBaseFieldEditor *editor : m_fieldEditors) {
        const int margin = editor->x();
        editor->setGeometry(margin, editor->y(), std::max(0, width() - 2 * margin), editor->height());
    }
    m_noObjectSelectedText->setGeometry(0, 0, width(), 80);
}
