/*
 * Keeps the criteria rows of the search pane and carries their values between the fields, the
 * pane's description and the search. An edit goes through changed(), which stores the row's fields
 * in the description and then tells the delegate; placing a row runs the other way and fills its
 * fields from the description. Fields must therefore be added to a row before the row is added to
 * the view, or nothing is restored into them. The values handed out for searching are read from
 * the widgets themselves, not from the description.
 */
#include "editing/search/SearchPaneSearchOptionsView.h"

#include "app/ui/DateCheckTextField.h"
#include "editing/EditingMenus.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

QFont rowFont(bool bold)
{
    QFont font;
    font.setBold(bold);
    return font;
}

} // namespace

// The row starts without a parent; addRow() of the view gives it one. The delegate is kept as a
// plain pointer, so it must outlive the row or be null.
SearchPaneSearchOptionsViewRow::SearchPaneSearchOptionsViewRow(
    const QString &title, const QString &identifier, SearchPaneSearchOptionsViewRowDelegate *delegate,
    bool boldRow)
    : m_identifier(identifier), m_delegate(delegate), m_bold(boldRow)
{
    setObjectName(identifier);
    resize(500, rowHeight);
    m_label = new QLabel(formatString(u"%@:"_s, title), this);
    // Keeps a title that contains markup characters from being shown as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(rowFont(boldRow));
    m_label->setGeometry(0, rowHeight / 2 - 8, 140, 16);
}

SearchPaneSearchOptionsViewRow::~SearchPaneSearchOptionsViewRow() = default;

QString SearchPaneSearchOptionsViewRow::attributeKey(const QString &identifier, int index)
{
    // The second field of "All_DateRange" is stored under "All_DateRange_1".
    return formatString(u"%@_%d"_s, identifier, index);
}

QLineEdit *SearchPaneSearchOptionsViewRow::addTextField()
{
    auto *field = new QLineEdit(this);
    field->setFont(rowFont(m_bold));
    field->resize(50, 22);
    // textEdited reports typing only, so restoring a value with setText() does not count as a
    // change.
    connect(field, &QLineEdit::textEdited, this, &SearchPaneSearchOptionsViewRow::changed);
    m_valueFields.append(field);
    return field;
}

QLineEdit *SearchPaneSearchOptionsViewRow::addDateField()
{
    // Made before it is placed, as a row's fields are: a date field without a calendar button,
    // whose full width the row's alignment gives it.
    auto *field = new DateCheckTextField;
    field->setParent(this);
    field->setFont(rowFont(m_bold));
    field->resize(50, 22);
    connect(field, &QLineEdit::textEdited, this, &SearchPaneSearchOptionsViewRow::changed);
    // The calendar writes its date without an edit of the user's.
    connect(field, &QLineEdit::editingFinished, this, [this, field] {
        // The index is looked up when the signal arrives, because the field joins the list only
        // after this connection is made.
        const QString key = attributeKey(m_identifier, static_cast<int>(m_valueFields.indexOf(field)));
        FunctionPaneDescription *description = m_delegate ? m_delegate->searchDescription() : nullptr;
        // Leaving the field with its text unchanged also ends editing; comparing with the stored
        // text keeps that from restarting the search. A missing attribute reads as empty, so an
        // untouched empty field stays quiet as well.
        if (description && description->localFunctionPaneAttributes().value(key).toString() != field->text())
            changed();
    });
    m_valueFields.append(field);
    return field;
}

QComboBox *SearchPaneSearchOptionsViewRow::addPopupButton(ObjectContext *context)
{
    m_context = context;
    auto *popUp = new QComboBox(this);
    popUp->resize(50, 24);
    if (context) {
        const MenuData menu = Label::labelMenuWithManagedObjectContextAndSelectedLabels(*context, {}, {});
        for (const MenuItemData &item : menu.items) {
            if (item.isSeparator) {
                // Inserting at the current count puts the separator at the end, in menu order.
                popUp->insertSeparator(popUp->count());
                continue;
            }
            // The data is the label's identity; the no-label entry has none.
            const QVariant data =
                item.representedObject ? QVariant(item.representedObject->objectIDString()) : QVariant();
            popUp->addItem(QIcon(QPixmap::fromImage(item.image)), item.title, data);
        }
    }
    // activated is sent for a choice by the user, not for setCurrentIndex(), so restoring a label
    // does not start a search.
    connect(popUp, &QComboBox::activated, this, &SearchPaneSearchOptionsViewRow::changed);
    m_valueFields.append(popUp);
    return popUp;
}

QVariantList SearchPaneSearchOptionsViewRow::fieldValues() const
{
    QVariantList values;
    for (QWidget *field : m_valueFields) {
        if (auto *text = qobject_cast<QLineEdit *>(field)) {
            values.append(text->text());
        } else if (auto *popUp = qobject_cast<QComboBox *>(field)) {
            // The label is looked up anew on every call, so one deleted since the menu was filled
            // gives a null value, which adds no label condition to the filter.
            const QString uri = popUp->currentData().toString();
            ManagedObject *label = uri.isEmpty() || !m_context ? nullptr : m_context->objectForURIString(uri);
            values.append(label && !label->isDeleted() ? KeyValueCoding::toVariant(label) : QVariant());
        } else {
            // Holds the field's place, since readers pick values by index: in a date range 0 is
            // the lower bound and 1 the upper.
            values.append(QVariant());
        }
    }
    return values;
}

// Shares the width right of the title equally, leaving 10 points after each field. In a row 520
// wide the space is 370, so two fields start at 150 and 335 and are 175 wide each.
void SearchPaneSearchOptionsViewRow::alignFields()
{
    const int count = static_cast<int>(m_valueFields.size());
    if (count == 0)
        return;
    const int space = width() - 150;
    for (int i = 0; i < count; ++i) {
        QWidget *field = m_valueFields.at(i);
        const int h = field->height();
        field->setGeometry(150 + (space / count) * i, height() / 2 - h / 2, space / count - 10, h);
    }
}

void SearchPaneSearchOptionsViewRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title keeps its size and stays centred in the row's height.
    m_label->move(0, height() / 2 - 8);
    alignFields();
}

void SearchPaneSearchOptionsViewRow::readDefaultValuesFromPreferences()
{
    FunctionPaneDescription *description = m_delegate ? m_delegate->searchDescription() : nullptr;
    if (!description)
        return;
    const QVariantMap &attributes = description->localFunctionPaneAttributes();
    // changed() stores every field of the row, so a call halfway through would overwrite stored
    // values not yet read with the fields' blank ones.
    m_reading = true;
    for (int i = 0; i < m_valueFields.size(); ++i) {
        const QString key = attributeKey(m_identifier, i);
        if (!attributes.contains(key))
            continue;
        const QVariant value = attributes.value(key);
        if (auto *text = qobject_cast<QLineEdit *>(m_valueFields.at(i))) {
            text->setText(value.toString());
        } else if (auto *popUp = qobject_cast<QComboBox *>(m_valueFields.at(i))) {
            // A label that is gone leaves the pop-up at the no-label entry.
            const int index = popUp->findData(value.toString());
            popUp->setCurrentIndex(value.toString().isEmpty() || index < 0 ? 0 : index);
        }
    }
    m_reading = false;
}

// Empty fields are written too, so a cleared criterion replaces its old value instead of returning
// the next time the row is placed. The no-label entry is stored as an empty text.
void SearchPaneSearchOptionsViewRow::setDefaultValuesToDelegate()
{
    FunctionPaneDescription *description = m_delegate ? m_delegate->searchDescription() : nullptr;
    if (!description)
        return;
    QVariantMap &attributes = description->localFunctionPaneAttributes();
    for (int i = 0; i < m_valueFields.size(); ++i) {
        const QString key = attributeKey(m_identifier, i);
        if (auto *text = qobject_cast<QLineEdit *>(m_valueFields.at(i)))
            attributes.insert(key, text->text());
        else if (auto *popUp = qobject_cast<QComboBox *>(m_valueFields.at(i)))
            attributes.insert(key, popUp->currentData().toString());
    }
}

void SearchPaneSearchOptionsViewRow::changed()
{
    if (m_reading)
        return;
    // Stored before the delegate is told, so that it finds the new values in the description.
    setDefaultValuesToDelegate();
    if (m_delegate)
        m_delegate->valuesDidChange();
}

SearchPaneSearchOptionsView::SearchPaneSearchOptionsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"topView"_s);
}

SearchPaneSearchOptionsView::~SearchPaneSearchOptionsView() = default;

int SearchPaneSearchOptionsView::requiredHeight() const
{
    return 60 + SearchPaneSearchOptionsViewRow::rowHeight * static_cast<int>(m_rows.size());
}

void SearchPaneSearchOptionsView::addRow(SearchPaneSearchOptionsViewRow *row)
{
    // Taken before the row joins the list, so it is the bottom edge of the rows already there:
    // with two rows, 60 + 64 = 124.
    const int top = requiredHeight();
    row->setParent(this);
    row->setGeometry(width() / 2 - SearchPaneSearchOptionsViewRow::rowWidth / 2, top,
                     SearchPaneSearchOptionsViewRow::rowWidth, SearchPaneSearchOptionsViewRow::rowHeight);
    // Qt holds back the resize event of a hidden widget until it is shown, so the fields are
    // placed here directly.
    row->alignFields();
    row->readDefaultValuesFromPreferences();
    // setParent() hides a widget, and a child added to a visible parent does not appear by itself.
    row->show();
    m_rows.append(row);
}

void SearchPaneSearchOptionsView::removeRows()
{
    for (SearchPaneSearchOptionsViewRow *row : std::as_const(m_rows)) {
        row->hide();
        // Deletion waits for the event loop, so a row can be removed while a signal from one of
        // its fields is still being handled. Clearing the parent takes it out of the view at once.
        row->deleteLater();
        row->setParent(nullptr);
    }
    m_rows.clear();
}

QVariantMap SearchPaneSearchOptionsView::allValues() const
{
    QVariantMap values;
    // Keyed by identifier, so of two rows sharing one only the later would be kept.
    for (const SearchPaneSearchOptionsViewRow *row : m_rows)
        values.insert(row->identifier(), row->fieldValues());
    return values;
}

void SearchPaneSearchOptionsView::placeRows()
{
    // Centred, at a fixed distance from the top, whatever the width.
    for (SearchPaneSearchOptionsViewRow *row : std::as_const(m_rows))
        row->move(width() / 2 - SearchPaneSearchOptionsViewRow::rowWidth / 2, row->y());
}

void SearchPaneSearchOptionsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRows();
}

void SearchPaneSearchOptionsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const QColor tab = ColorAdditions::paneTabHeaderColor();
    QLinearGradient band(0, 0, 0, 50);
    band.setColorAt(0, ColorAdditions::blendedColorWithFraction(tab, 0.4, Qt::white));
    band.setColorAt(1, ColorAdditions::blendedColorWithFraction(tab, 0.3, Qt::black));
    painter.fillRect(QRectF(0, 0, w, 50), band);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 102));
    painter.save();
    painter.setClipRect(QRectF(0, 0, w, 50));
    // The ellipse is centred on the top edge and twice as wide as the view, so only its lower half
    // shows: a highlight 25 points deep in the middle and about 21.7 at the sides.
    painter.drawEllipse(QRectF(-w * 0.5, -25, 2 * w, 50));
    painter.restore();
    painter.setPen(QPen(Qt::white, 1));
    // With antialiasing, a one-point line at a half coordinate fills exactly one pixel row at
    // normal scale; at a whole coordinate it would blur over two.
    painter.drawLine(QPointF(0, 1.5), QPointF(w, 1.5));
    painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
    painter.drawLine(QPointF(0, 49.5), QPointF(w, 49.5));
    // The shadow fades out at 58, just above the first row at 60.
    QLinearGradient shadow(0, 50, 0, 58);
    shadow.setColorAt(0, QColor(0, 0, 0, 64));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRectF(0, 50, w, 8), shadow);
}
