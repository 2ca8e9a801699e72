/*
 * Builds the columns of the event tables, sets their widths and opens the article of an event. The
 * column functions share fixed positions: icon 0, title 1, date 2, then age when wanted, and the
 * link last. A caller therefore sets the columns on its model first and passes sizeColumns a
 * withAge that matches them.
 */
#include "editing/history/HistoryEventsTable.h"

#include "app/ui/ColumnDescription.h"
#include "editing/history/WebBrowserWidget.h"
#include "model/HistoryEvent.h"
#include "platform/controllers/ArrayController.h"
#include "platform/images/Images.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *linkImageName = "SmallForwardButton.png";
constexpr int linkImageSize = 12;

QImage linkImage()
{
    return Images::imageNamed(QString::fromLatin1(linkImageName), QSize(linkImageSize, linkImageSize));
}

} // namespace

QList<ArrayTableModel::Column> HistoryEventsTable::columns(const AgeText &age)
{
    static constexpr ColumnDescription columns[] = {
        {"icon", "historyCategory.icon", "historyCategory.name", "PersonEventTableHeader.png"},
        {"title", "localizedTitle", "", "", "_SharedSubView_History_TitleColumn"},
        {"date", "dateString", "dateForSorting", "", "_SharedSubView_History_DateColumn"},
    };
    // The ages grow with the dates: sorting by age is sorting by date.
    constexpr ColumnDescription ageSpec{.identifier = "age",
                                        .keyPath = "dateForSorting",
                                        .titleKey = "_SharedSubView_History_AgeColumn",
                                        .alignment = Qt::AlignRight | Qt::AlignVCenter};
    constexpr ColumnDescription linkSpec{.identifier = "link",
                                         .keyPath = "hasLink",
                                         .headerImage = linkImageName,
                                         .headerImageSize = linkImageSize};
    QList<ArrayTableModel::Column> result = ColumnDescription::columns(columns);
    // An empty function counts as false, so the default argument yields four columns and a given
    // one five.
    if (age) {
        ArrayTableModel::Column ageColumn = ageSpec.column();
        ageColumn.value = age;
        result.append(ageColumn);
    }
    ArrayTableModel::Column link = linkSpec.column();
    // The key path still reads the flag, but the cell shows the picture; an invalid value leaves
    // it blank for events without a link.
    link.value = [](const ManagedObject *object) -> QVariant {
        const auto *event = dynamic_cast<const HistoryEvent *>(object);
        return event && event->hasLink() ? QVariant(linkImage()) : QVariant();
    };
    result.append(link);
    return result;
}

// Needs the header to hold the columns already, since sections are addressed by index. With age
// there are five and the link is section 4; without it section 3 is the link, which is why the age
// line depends on withAge.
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
    // The reference is the caller's own pointer, so it now follows the new bubble. The former one
    // is deleted later from the event loop, which leaves this pointer untouched.
    browser = new WebBrowserWidget(owner);
    QObject::connect(browser, &BaseFloatingWidget::didClose, browser, &QObject::deleteLater);
    browser->showAttachedToView(anchor, QSize(900, 500), alignment);
    browser->loadLocalizedWikiLink(event->wikiLink());
}
