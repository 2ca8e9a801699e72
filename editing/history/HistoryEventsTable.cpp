#include "editing/history/HistoryEventsTable.h"

#include "editing/history/WebBrowserWidget.h"
#include "model/HistoryEvent.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {

QImage linkImage()
{
    return Images::imageNamed(u"SmallForwardButton.png"_s, QSize(12, 12));
}

} // namespace

QList<ArrayTableModel::Column> HistoryEventsTable::columns(const AgeText &age)
{
    ArrayTableModel::Column icon;
    icon.identifier = u"icon"_s;
    icon.keyPath = u"historyCategory.icon"_s;
    icon.sortKeyPath = u"historyCategory.name"_s;
    icon.headerImage = Images::imageNamed(u"PersonEventTableHeader.png"_s, QSize(16, 16));
    ArrayTableModel::Column title;
    title.identifier = u"title"_s;
    title.keyPath = u"localizedTitle"_s;
    title.title = localizedString(u"_SharedSubView_History_TitleColumn"_s);
    ArrayTableModel::Column date;
    date.identifier = u"date"_s;
    date.keyPath = u"dateString"_s;
    date.sortKeyPath = u"dateForSorting"_s;
    date.title = localizedString(u"_SharedSubView_History_DateColumn"_s);
    ArrayTableModel::Column link;
    link.identifier = u"link"_s;
    link.keyPath = u"hasLink"_s;
    link.headerImage = linkImage();
    link.value = [](const ManagedObject *object) -> QVariant {
        const auto *event = dynamic_cast<const HistoryEvent *>(object);
        return event && event->hasLink() ? QVariant(linkImage()) : QVariant();
    };
    QList<ArrayTableModel::Column> result{icon, title, date};
    if (age) {
        ArrayTableModel::Column ageColumn;
        ageColumn.identifier = u"age"_s;
        // The ages grow with the dates: sorting by age is sorting by date.
        ageColumn.keyPath = u"dateForSorting"_s;
        ageColumn.title = localizedString(u"_SharedSubView_History_AgeColumn"_s);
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
    // A period ("1 Jan 1790 - 1 Jan 1801") and an age span ("(-10.0) - 1.0") stay on one line.
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    if (withAge)
        header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    const int last = header->count() - 1;
    header->setSectionResizeMode(last, QHeaderView::Fixed);
    header->resizeSection(last, 22);
    header->setStretchLastSection(false);
}

void HistoryEventsTable::openArticle(QObject *owner, QPointer<WebBrowserWidget> &browser,
                                     const HistoryEvent *event, QWidget *anchor, int alignment)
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
