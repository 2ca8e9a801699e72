/*
 * Paints a grey gradient behind the rows whose event lies outside the time frame, then lets the
 * base class draw the cells over it. paintEvent asks isRowShaded about each row in the exposed
 * strip; that fetches the row's event and hands its date text to isInTimeFrame. Settings and
 * events come through two callbacks, and without them no row is shaded.
 */
#include "gl/globe/views/MapChartPane_EventTableView.h"

#include "drawing/BezierPathAdditions.h"
#include "model/DateParser.h"
#include "platform/store/ManagedObject.h"

#include <QAbstractItemDelegate>
#include <QDate>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

MapChartPane_EventTableView::MapChartPane_EventTableView(QWidget *parent) : AquaSelectionInfoTableView(parent)
{
}

bool MapChartPane_EventTableView::isInTimeFrame(const QString &dateText, int minYear, int maxYear)
{
    // Both ends are local midnight on 1 January. With 1800 and 1900, midnight on 1 January 1900 is
    // still inside, but 2 January 1900 is not.
    const QDateTime start(QDate(minYear, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime end(QDate(maxYear, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime date = dateText.isEmpty() ? QDateTime() : DateParser::dateFromString(dateText);
    return date.isValid() && date >= start && date <= end;
}

int MapChartPane_EventTableView::wrappedHeightOfCell(int row, int column) const
{
    if (!model() || !itemDelegate())
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect.setWidth(columnWidth(column));
    option.features |= QStyleOptionViewItem::WrapText;
    return itemDelegate()->sizeHint(option, model()->index(row, column)).height();
}

bool MapChartPane_EventTableView::isRowShaded(int row) const
{
    if (!m_setting || !m_eventOfRow || !m_setting(QStringLiteral("onlyShowEventsInTimeFrame")).toBool())
        return false;
    const ManagedObject *event = m_eventOfRow(row);
    if (!event)
        return false;
    return !isInTimeFrame(event->valueForKey(QStringLiteral("date")).toString(),
                          m_setting(QStringLiteral("minYear")).toInt(),
                          m_setting(QStringLiteral("maxYear")).toInt());
}

void MapChartPane_EventTableView::paintEvent(QPaintEvent *event)
{
    if (model() && m_setting && m_setting(QStringLiteral("onlyShowEventsInTimeFrame")).toBool()) {
        QPainter painter(viewport());
        // rowAt gives -1 where no row lies. At the top that becomes row 0; at the bottom the
        // model's last row ends the loop. An empty model gives last = -1, so the loop does not
        // run.
        const int first = std::max(0, rowAt(event->rect().top()));
        int last = rowAt(event->rect().bottom());
        if (last < 0)
            last = model()->rowCount() - 1;
        for (int row = first; row <= last; ++row) {
            if (!isRowShaded(row))
                continue;
            const QRect rect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
            QPainterPath path;
            path.addRect(rect);
            BezierPathAdditions::fillPath(painter, path, QColor::fromRgbF(0.9f, 0.9f, 0.9f),
                                          QColor::fromRgbF(0.75f, 0.75f, 0.75f));
        }
    }
    // The shading has to come first, or it would cover the cells. Its painter has ended with the
    // block above, as a widget takes one active painter at a time.
    AquaSelectionInfoTableView::paintEvent(event);
}
