/*
 * Fills a floating table with the events between two years and opens the article of the selected
 * one. The constructor only registers the interface; showAtPoint has it created, and
 * buildInterface and nibDidLoad set up controller, model, table and label. Until then
 * showEventsFromYear does nothing, so the window has to be shown before the years are loaded.
 */
#include "editing/history/HistoryEventsWidget.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "editing/history/HistoryEventsTable.h"
#include "editing/history/WebBrowserWidget.h"
#include "model/HistoryDatabase.h"
#include "model/HistoryEvent.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

} // namespace

HistoryEventsWidget::HistoryEventsWidget(QObject *parent) : BaseFloatingWidget(parent)
{
    registerInterface(nibName());
}

HistoryEventsWidget::~HistoryEventsWidget() = default;

QWidget *HistoryEventsWidget::buildInterface()
{
    auto *content = new QWidget;
    content->resize(420, 300);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_topLabel = new QLabel(content);
    m_topLabel->setObjectName(u"topLabel"_s);
    m_topLabel->setTextFormat(Qt::PlainText);
    m_topLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_topLabel->font();
    bold.setBold(true);
    m_topLabel->setFont(bold);
    layout->addWidget(m_topLabel);
    m_eventsArrayController = new PreferenceSavingArrayController(this);
    m_eventsTableView = new AquaSelectionInfoTableView(content);
    m_eventsTableView->setObjectName(u"eventsTableView"_s);
    m_tableModel = new ArrayTableModel(m_eventsArrayController, this);
    m_eventsTableView->setModel(m_tableModel);
    // Must follow setModel, because a Qt view gets a new selection model with each model it is
    // given.
    m_tableModel->attachSelectionModel(m_eventsTableView->selectionModel());
    layout->addWidget(m_eventsTableView, 1);
    return content;
}

void HistoryEventsWidget::nibDidLoad()
{
    m_tableModel->setColumns(HistoryEventsTable::columns());
    HistoryEventsTable::sizeColumns(m_eventsTableView->horizontalHeader(), false);
    if (m_eventsArrayController->sortDescriptors().isEmpty())
        m_eventsArrayController->setSortDescriptors({SortDescriptor(u"dateForSorting"_s, true)});
    m_eventsTableView->setDoubleAction([this](AquaSelectionTableView *) { openInBrowser(); });
}

// For 1790 and 1801 this gives 1 January 1790, 00:00, to 31 December 1801, 23:59:59.999.
std::pair<QDateTime, QDateTime> HistoryEventsWidget::rangeOfYears(int fromYear, int toYear)
{
    const QDateTime start(QDate(fromYear, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(toYear, 12, 31), QTime(23, 59, 59, 999));
    return {start, end};
}

// Replaces the whole content on each call. Without a history store the list is set empty, yet the
// label still names the middle year: 1790 and 1801 add up to 3591, which halves to 1795.
void HistoryEventsWidget::showEventsFromYear(int fromYear, int toYear)
{
    if (!m_eventsArrayController)
        return;
    HistoryDatabase *store = HistoryDatabase::sharedHistoryDatabase();
    QList<ManagedObject *> events;
    if (store) {
        const auto [start, end] = rangeOfYears(fromYear, toYear);
        for (HistoryEvent *event : store->eventsBetweenDate(start, end))
            events.append(event);
    }
    m_eventsArrayController->setArrayContent(store ? store->managedObjectContext() : nullptr,
                                             u"HistoryEvent"_s, events);
    if (m_topLabel)
        m_topLabel->setText(
            formatString(localizedString(u"_HistoryEventsWidget_TopLabel"_s), middleYear(fromYear, toYear)));
}

// The interface has to exist before its size can be asked; 420 by 300 is the fallback without a
// content view. At that width a point at x 500 puts the left edge at 500 - 210 = 290, with the
// point on the top edge.
void HistoryEventsWidget::showAtPoint(QPoint globalPoint)
{
    createNibAndWindow();
    const QSize size = contentView() ? windowSizeForContent(contentView()->size()) : QSize(420, 300);
    setOriginalOrigin(globalPoint);
    showWithRect(QRect(globalPoint.x() - size.width() / 2, globalPoint.y(), size.width(), size.height()));
}

// Without a selection the cast yields null, which openArticle ignores, so the method may be called
// at any time.
void HistoryEventsWidget::openInBrowser()
{
    const auto *event = m_eventsArrayController
                            ? dynamic_cast<const HistoryEvent *>(m_eventsArrayController->selectedObject())
                            : nullptr;
    HistoryEventsTable::openArticle(this, m_browser, event, contentView(), 2);
}
