/*
 * Keeps a table's resizable columns matched to their content until the user takes over. Model
 * signals and viewport events lead to scheduleFit(), which folds a burst of them into one fit() on
 * the next event loop pass. fit() measures the visible columns, shares out the width and applies
 * it, while flags tell its own resizes from a user's drag. A separate function puts the sort arrow
 * on the column that matches the list's first sort key.
 */
#include "app/ui/ColumnFitter.h"

#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/SortDescriptor.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Beside the text: the cell's margins and a little air.
constexpr int padding = 12;

} // namespace

ColumnFitter::ColumnFitter(QTableView *table, QString autosaveName)
    : QObject(table), m_table(table), m_autosaveName(std::move(autosaveName))
{
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    // The rows on screen tell the widths: a long list is not measured row by row.
    header->setResizeContentsPrecision(0);
    m_tableViewport = table->viewport();
    m_headerViewport = header->viewport();
    table->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    // Only a resize made while the mouse is down on the header, and not by fit(), counts as the
    // user's. Widths set from code leave fitting on.
    connect(header, &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!m_resizing && m_headerPressed)
            m_userSized = true;
    });
    // The signals come from the model the table has at this moment, so the model has to be set
    // before the fitter is made.
    const auto reconnect = [this] {
        QAbstractItemModel *model = m_table ? m_table->model() : nullptr;
        if (!model)
            return;
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::scheduleFit,
                Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::scheduleFit,
                Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::scheduleFit,
                Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::scheduleFit,
                Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::scheduleFit,
                Qt::UniqueConnection);
    };
    reconnect();
    scheduleFit();
}

ColumnFitter::~ColumnFitter() = default;

bool ColumnFitter::isFitting() const
{
    if (m_userSized || !m_table)
        return false;
    // The saved widths are read at each call, so fitting stops as soon as some are stored under
    // the name.
    return m_autosaveName.isEmpty() || UserDefaults::standard().value(m_autosaveName).toList().isEmpty();
}

bool ColumnFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_headerViewport) {
        if (event->type() == QEvent::MouseButtonPress)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
    } else if (watched == m_tableViewport &&
               (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        scheduleFit();
    }
    return QObject::eventFilter(watched, event);
}

void ColumnFitter::scheduleFit()
{
    if (m_scheduled)
        return;
    // Further requests are dropped until the timer fires. The flag is cleared before fit() runs,
    // so a change raised during the fit can ask for another one.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        fit();
    });
}

void ColumnFitter::fit()
{
    // A table out of sight (a closed window on its way out, its rows maybe gone) is measured when
    // it shows again.
    if (!isFitting() || !m_table->model() || !m_table->isVisible())
        return;
    QHeaderView *header = m_table->horizontalHeader();
    struct Text {
        int section;
        int wanted;
        int width = 0;
    };
    std::vector<Text> texts;
    int fixed = 0;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        // Columns the user cannot drag keep their size and are taken off the width to share.
        if (header->sectionResizeMode(section) != QHeaderView::Interactive) {
            fixed += header->sectionSize(section);
            continue;
        }
        const QAbstractItemView *view = m_table; // the table's own answer is not public
        const int wanted =
            std::max(header->sectionSizeHint(section), view->sizeHintForColumn(section)) + padding;
        texts.push_back({section, std::max(wanted, header->minimumSectionSize())});
    }
    if (texts.empty())
        return;
    const int available = m_table->viewport()->width() - fixed;
    if (available <= 0)
        return;
    // When they do not all fit, each column gets at most a share of the width and the widest give
    // up what lies above it; the first column (what the row is: a name, a title, a type) counts
    // twice. The share is found by halving, columns never narrower than their smallest size.
    const auto weight = [&texts](const Text &text) { return &text == &texts.front() ? 2.0 : 1.0; };
    // Writes the widths for a share into texts and returns their sum. The last call therefore
    // decides what is applied.
    const auto widthsFor = [&](double share) {
        qint64 sum = 0;
        for (Text &text : texts) {
            text.width =
                std::max(header->minimumSectionSize(), std::min(text.wanted, int(share * weight(text))));
            sum += text.width;
        }
        return sum;
    };
    double low = 0;
    double high = 0;
    for (const Text &text : texts)
        high = std::max(high, double(text.wanted));
    const bool allFit = widthsFor(high) <= available;
    // With 300 available, a small minimum size and wanted widths of 400, 100 and 60, the sum is
    // 560 and halving closes in on a share of 80. The low end stays just under it, which truncates
    // to 159, 79 and 60. The 2 points left go to the widest, giving 161, 79 and 60. If the minimum
    // sizes alone are too wide, low stays 0 and the columns keep their minimums.
    if (!allFit) {
        for (int step = 0; step < 30; ++step) {
            const double middle = (low + high) / 2;
            if (widthsFor(middle) > available)
                high = middle;
            else
                low = middle;
        }
    }
    // The search may have ended on a share that was too large, so the widths are computed again
    // from the end known to fit.
    const qint64 used = widthsFor(allFit ? high : low);
    if (used < available) {
        Text *widest = &texts.front();
        for (Text &text : texts) {
            if (text.wanted > widest->wanted)
                widest = &text;
        }
        widest->width += int(available - used);
    }
    // Marks the resizes below as the fitter's own; otherwise one made during a header press would
    // switch fitting off.
    m_resizing = true;
    for (const Text &text : texts) {
        if (header->sectionSize(text.section) != text.width)
            header->resizeSection(text.section, text.width);
    }
    m_resizing = false;
}

void showSortOrderInHeader(QTableView *table)
{
    auto *model = table ? qobject_cast<ArrayTableModel *>(table->model()) : nullptr;
    if (!model || !model->controller() || model->controller()->sortDescriptors().isEmpty())
        return;
    const SortDescriptor first = model->controller()->sortDescriptors().front();
    for (int column = 0; column < model->columns().size(); ++column) {
        const ArrayTableModel::Column &shown = model->columns().at(column);
        // Uses the same fallback as sorting by a column: an empty sort key path means the key
        // path. The first column that matches gets the arrow.
        const QString path = shown.sortKeyPath.isEmpty() ? shown.keyPath : shown.sortKeyPath;
        if (path != first.keyPath())
            continue;
        const Qt::SortOrder order = first.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
        QHeaderView *header = table->horizontalHeader();
        if (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order) {
            // The same order once more: the list stays as it is.
            const QSignalBlocker quiet(header);
            header->setSortIndicator(column, order);
        }
        return;
    }
}
