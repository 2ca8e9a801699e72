#include "editing/history/HistoryEventsTable.h"

#include "editing/history/WebBrowserWidget.h"
#include "platform/controllers/ArrayController.h"
#include "model/HistoryEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QHeaderView>

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

QImage linkImage()
{
    return Images::imageNamed(str("SmallForwardButton.png"), QSize(12, 12));
}

} // namespace

QList<ArrayTableModel::Column> HistoryEventsTable::columns(const AgeText &age)
{
    ArrayTableModel::Column icon;
    icon.identifier = str("icon");
    icon.keyPath = str("historyCategory.icon");
    icon.sortKeyPath = str("historyCategory.name");
    icon.headerImage = Images::imageNamed(str("PersonEventTableHeader.png"), QSize(16, 16));
    ArrayTableModel::Column title;
    title.identifier = str("title");
    title.keyPath = str("localizedTitle");
    title.title = localizedString(str("_SharedSubView_History_TitleColumn"));
    ArrayTableModel::Column date;
    date.identifier = str("date");
    date.keyPath = str("dateString");
    date.sortKeyPath = str("dateForSorting");
    date.title = localizedString(str("_SharedSubView_History_DateColumn"));
    ArrayTableModel::Column link;
    link.identifier = str("link");
    link.keyPath = str("hasLink");
    link.headerImage = linkImage();
    link.value = [](const ManagedObject *object) -> QVariant {
        const auto *event = dynamic_cast<const HistoryEvent *>(object);
        return event && event->hasLink() ? QVariant(linkImage()) : QVariant();
    };
    QList<ArrayTableModel::Column> result{icon, title, date};
    if (age) {
        ArrayTableModel::Column ageColumn;
        ageColumn.identifier = str("age");
        // The ages grow with the dates: sorting by age is sorting by date.
        ageColumn.keyPath = str("dateForSorting");
        ageColumn.title = localizedString(str("_SharedSubView_History_AgeColumn"));
        ageColumn.alignment = Qt::AlignRight | Qt::AlignVCenter;
        ageColumn.value = age;
        result.append(ageColumn);
    }
    result.append(link);
    return result;
}

void HistoryEventsTable::sizeColumns(QHeaderView *header, bool withAge)
{
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 22);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->resizeSection(2, 110);
    if (withAge)
        header->resizeSection(3, 70);
    const int last = header->count() - 1;
    header->setSectionResizeMode(last, QHeaderView::Fixed);
    header->resizeSection(last, 22);
    header->setStretchLastSection(false);
}

void HistoryEventsTable::openArticle(QObject *owner, QPointer<WebBrowserWidget> &browser, const HistoryEvent *event,
                                     QWidget *anchor, int alignment)
{
    if (!event || !event->hasLink() || event->wikiLink().isEmpty())
        return;
    // One bubble at a time; it goes when its window closes.
    if (browser)
        browser->deleteLater();
    browser = new WebBrowserWidget(owner);
    QObject::connect(browser, &BaseFloatingWidget::didClose, browser, &QObject::deleteLater);
    browser->showAttachedToView(anchor, QSize(900, 500), alignment);
    browser->loadLocalizedWikiLink(event->wikiLink());
}
