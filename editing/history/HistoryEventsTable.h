#pragma once
// What the two lists of historical events share: their columns (category icon, title, date, the
// age when given, link), their widths, and opening an event's article in a browser bubble.

#include "platform/controllers/ArrayTableModel.h"

#include <QPointer>

#include <functional>

class HistoryEvent;
class QHeaderView;
class QObject;
class QWidget;
class WebBrowserWidget;

namespace HistoryEventsTable {

using AgeText = std::function<QVariant(const ManagedObject *object)>;

// The columns, with an "age" column only when age is given.
QList<ArrayTableModel::Column> columns(const AgeText &age = {});
void sizeColumns(QHeaderView *header, bool withAge);
// Opens the event's article in a new bubble owned by owner, replacing the one in browser; nothing
// for an event without a link.
void openArticle(QObject *owner, QPointer<WebBrowserWidget> &browser, const HistoryEvent *event,
                 QWidget *anchor, int alignment);

} // namespace HistoryEventsTable
