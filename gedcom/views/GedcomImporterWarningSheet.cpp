#include "gedcom/views/GedcomImporterWarningSheet.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ColumnFitter.h"
#include "auxiliary/NibRegistry.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QAbstractTableModel>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString nib = QStringLiteral("GedcomImporterWarningSheet.nib");

QString str(const char *key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("GedcomStrings"));
}

// The lines below a dropped line shown in its tool tip; the rest is counted.
constexpr int toolTipSublines = 40;

QString lineText(const GedcomDroppedLine &line)
{
    return QStringLiteral("%1 %2").arg(line.level).arg(line.text());
}

QString sublinesToolTip(const GedcomDroppedLine &line)
{
    QStringList shown = line.sublines.mid(0, toolTipSublines);
    if (line.sublines.size() > toolTipSublines)
        shown.append(QStringLiteral("… (%1)").arg(line.sublines.size() - toolTipSublines));
    return shown.join(u'\n');
}

// The dropped lines as the table shows them, each cell made when it is shown: a large file drops
// tens of thousands of lines, and an item per cell made up front cost more than the window.
class DroppedLinesModel final : public QAbstractTableModel {
public:
    DroppedLinesModel(QStringList headers, QObject *parent)
        : QAbstractTableModel(parent), m_headers(std::move(headers))
    {
    }
    void setLines(const QList<GedcomDroppedLine> &lines)
    {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_lines.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_headers.size())
            return m_headers[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const GedcomDroppedLine &line = m_lines[index.row()];
        const Column column = Column(index.column());
        switch (role) {
        case Qt::DisplayRole:
            switch (column) {
            case Column::Line:
                return line.lineNumber > 0 ? QString::number(line.lineNumber) : QString();
            case Column::Text:
                return lineText(line);
            case Column::Sublines:
                return QString::number(line.sublineCount);
            case Column::Record:
                return line.record;
            case Column::Reason:
                return GedcomImporterWarningSheet::reasonText(line);
            }
            return {};
        case Qt::TextAlignmentRole:
            return int(
                (column == Column::Line || column == Column::Sublines ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignVCenter);
        case Qt::ToolTipRole:
            if (column == Column::Text && !line.sublines.isEmpty())
                return sublinesToolTip(line);
            return {};
        default:
            return {};
        }
    }

private:
    enum class Column { Line, Text, Sublines, Record, Reason };
    QStringList m_headers;
    QList<GedcomDroppedLine> m_lines;
};

AquaSelectionInfoTableView *table(QWidget *parent, const QString &name, const QStringList &headers,
                                  QAbstractItemModel *model = nullptr)
{
    auto *view = new AquaSelectionInfoTableView(parent);
    view->setObjectName(name);
    if (model) {
        model->setParent(view);
    } else {
        auto *items = new QStandardItemModel(0, int(headers.size()), view);
        items->setHorizontalHeaderLabels(headers);
        model = items;
    }
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    // Each column as wide as its texts with room to either side, what is left to the widest.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    new ColumnFitter(view);
    return view;
}

QLabel *heading(QWidget *parent, const char *key)
{
    auto *label = new QLabel(str(key), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QWidget *buildNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(650, 560);
    auto *layout = new QVBoxLayout(content);

    // The file's records beside what the import made of them.
    auto *counts = new QWidget(content);
    counts->setObjectName(QStringLiteral("recordCountsView"));
    auto *grid = new QGridLayout(counts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(heading(counts, "_GedcomImporterWarningSheet_CountsLabel"), 0, 0);
    const char *kinds[] = {"_GedcomImporterWarningSheet_Persons", "_GedcomImporterWarningSheet_Families",
                           "_GedcomImporterWarningSheet_Sources", "_GedcomImporterWarningSheet_Media"};
    for (int column = 0; column < 4; ++column) {
        auto *title = new QLabel(str(kinds[column]), counts);
        title->setAlignment(Qt::AlignRight);
        grid->addWidget(title, 0, column + 1);
    }
    const char *rows[] = {"_GedcomImporterWarningSheet_CountsInFile",
                          "_GedcomImporterWarningSheet_CountsImported"};
    const char *names[] = {"fileCount", "importedCount"};
    for (int row = 0; row < 2; ++row) {
        grid->addWidget(new QLabel(str(rows[row]), counts), row + 1, 0);
        for (int column = 0; column < 4; ++column) {
            auto *value = new QLabel(counts);
            value->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(names[row])).arg(column));
            value->setAlignment(Qt::AlignRight);
            grid->addWidget(value, row + 1, column + 1);
        }
    }
    grid->setColumnStretch(0, 1);
    layout->addWidget(counts);

    layout->addWidget(heading(content, "_GedcomImporterWarningSheet_DroppedLinesLabel"));
    auto *summary = new QLabel(content);
    summary->setObjectName(QStringLiteral("droppedLinesSummaryView"));
    summary->setTextFormat(Qt::PlainText); // the tags come from the file
    summary->setWordWrap(true);
    layout->addWidget(summary);
    const QStringList droppedHeaders{
        str("_GedcomImporterWarningSheet_LineColumn"), str("_GedcomImporterWarningSheet_TextColumn"),
        str("_GedcomImporterWarningSheet_SublinesColumn"), str("_GedcomImporterWarningSheet_RecordColumn"),
        str("_GedcomImporterWarningSheet_ReasonColumn")};
    layout->addWidget(table(content, QStringLiteral("droppedLinesTableView"), droppedHeaders,
                            new DroppedLinesModel(droppedHeaders, nullptr)),
                      3);
    layout->addWidget(heading(content, "_GedcomImporterWarningSheet_InvalidDatesLabel"));
    layout->addWidget(table(content, QStringLiteral("invalidDatesTableView"),
                            {str("_GedcomImporterWarningSheet_DateColumn"),
                             str("_GedcomImporterWarningSheet_EventColumn")}),
                      2);
    auto *notice = new QLabel(str("_GedcomImporterWarningSheet_MoreThanOneDateFormatUsed"), content);
    notice->setObjectName(QStringLiteral("moreThanOneDateUsedWarningView"));
    notice->setWordWrap(true);
    notice->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #d9b84a; padding: 6px; }"));
    layout->addWidget(notice);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(650, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *ok = new QPushButton(str("_GedcomImporterWarningSheet_OKButton"), bar);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    barLayout->addWidget(ok);
    return holder;
}

QStandardItem *cell(const QString &value, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QStandardItem(value); // plain text: everything here comes from the file
    item->setEditable(false);
    item->setTextAlignment(alignment);
    return item;
}

// The name a "file not found" row is about: the FILE line's own text, or that of the first FILE
// line below a medium dropped for want of a file.
QString missingFileName(const GedcomDroppedLine &line)
{
    if (line.tag == u"FILE")
        return line.content;
    for (const QString &subline : line.sublines) {
        if (subline.section(u' ', 1, 1) == u"FILE")
            return subline.section(u' ', 2);
    }
    return {};
}

} // namespace

GedcomImporterWarningSheet::GedcomImporterWarningSheet(QWidget *windowForSheet)
    : m_windowForSheet(windowForSheet)
{
    NibRegistry::registerNibIfAbsent(nib, buildNib);
}

GedcomImporterWarningSheet::~GedcomImporterWarningSheet()
{
    if (m_alert)
        m_alert->deleteLater();
}

QString GedcomImporterWarningSheet::nibName() const
{
    return nib;
}

QString GedcomImporterWarningSheet::titleForHeader() const
{
    return str("_GedcomImporterWarningSheet_HeaderTitle");
}

void GedcomImporterWarningSheet::nibDidLoad()
{
    m_droppedLinesTableView = outlet<AquaSelectionInfoTableView>(QStringLiteral("droppedLinesTableView"));
    m_invalidDatesTableView = outlet<AquaSelectionInfoTableView>(QStringLiteral("invalidDatesTableView"));
    if (auto *ok = outlet<QPushButton>(QStringLiteral("okButton")))
        connect(ok, &QPushButton::clicked, this, [this] { close(); });
}

QString GedcomImporterWarningSheet::reasonText(GedcomDroppedLine::Reason reason)
{
    switch (reason) {
    case GedcomDroppedLine::Reason::NotUnderstood:
        return str("_GedcomImporterWarningSheet_Reason_NotUnderstood");
    case GedcomDroppedLine::Reason::UnknownValue:
        return str("_GedcomImporterWarningSheet_Reason_UnknownValue");
    case GedcomDroppedLine::Reason::FileNotFound:
        return str("_GedcomImporterWarningSheet_Reason_FileNotFound");
    case GedcomDroppedLine::Reason::RecordDiscarded:
        return str("_GedcomImporterWarningSheet_Reason_RecordDiscarded");
    case GedcomDroppedLine::Reason::RecordNotImported:
        return str("_GedcomImporterWarningSheet_Reason_RecordNotImported");
    }
    return {};
}

QString GedcomImporterWarningSheet::reasonText(const GedcomDroppedLine &line)
{
    if (line.reason == GedcomDroppedLine::Reason::FileNotFound) {
        if (const QString name = missingFileName(line); !name.isEmpty())
            return formatString(str("_GedcomImporterWarningSheet_Reason_FileNotFoundNamed"), name);
    }
    return reasonText(line.reason);
}

QString GedcomImporterWarningSheet::droppedLinesSummary(const QList<GedcomDroppedLine> &lines)
{
    if (lines.isEmpty())
        return {};
    // The kinds by their count, the most frequent first, then by tag.
    QHash<QString, qsizetype> counts;
    for (const GedcomDroppedLine &line : lines)
        ++counts[line.tag];
    QList<std::pair<QString, qsizetype>> kinds(counts.keyValueBegin(), counts.keyValueEnd());
    std::sort(kinds.begin(), kinds.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    const QLocale locale;
    QStringList parts;
    for (const auto &[tag, count] : kinds)
        parts.append(
            formatString(str("_GedcomImporterWarningSheet_DroppedLinesKind"), tag, locale.toString(count)));
    return formatString(str("_GedcomImporterWarningSheet_DroppedLinesTotal"), locale.toString(lines.size()),
                        parts.join(QStringLiteral(", ")));
}

namespace {

// What a fetch of the events matching predicate answers when candidates holds every event that
// can match: the live ones that still match, in the fetch's order of primary keys.
QList<ManagedObject *> eventsAmong(ObjectContext &context, const std::vector<ObjectID> &candidates,
                                   const Predicate &predicate)
{
    QList<ManagedObject *> events;
    for (const ObjectID &id : candidates) {
        ManagedObject *object = context.objectWithID(id);
        if (object && !object->isDeleted() && predicate.evaluate(object))
            events.append(object);
    }
    std::sort(events.begin(), events.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return a->primaryKey() < b->primaryKey();
    });
    events.erase(std::unique(events.begin(), events.end()), events.end());
    return events;
}

} // namespace

void GedcomImporterWarningSheet::prepareOpen(const GedcomImporter &importer)
{
    m_droppedLines = importer.droppedLines();
    // In file order, as the user reads the file; lines of no known place last.
    std::stable_sort(m_droppedLines.begin(), m_droppedLines.end(),
                     [](const GedcomDroppedLine &a, const GedcomDroppedLine &b) {
                         if ((a.lineNumber > 0) != (b.lineNumber > 0))
                             return a.lineNumber > 0;
                         return a.lineNumber < b.lineNumber;
                     });
    m_noDataImported = importer.personsMapping().isEmpty() && importer.sourceMapping().isEmpty();
    m_fileCounts = importer.fileRecordCounts();
    m_importedCounts = importer.importedCounts();
    const auto &candidates = importer.eventsWithUnreadDates();
    collectDates(importer.managedObjectContext(), importer.eventDateFormats(), importer.eventDateTexts(),
                 candidates ? &*candidates : nullptr);
    fillTables();
}

void GedcomImporterWarningSheet::collectDates(ObjectContext &context, const QSet<QString> &dateFormats,
                                              const QSet<QString> &dateTexts,
                                              const std::vector<ObjectID> *candidates)
{
    m_moreThanOneFormatUsed = false;
    m_invalidDates.clear();
    // A date that does not read leaves no parsed date beside its text.
    const Result<Predicate> predicate =
        Predicate::parse(QStringLiteral("date != NULL AND cached_dateAsDate == NULL"));
    if (!predicate) {
        qWarning().noquote() << predicate.error();
        return;
    }
    const Result<QList<ManagedObject *>> events =
        candidates ? Result<QList<ManagedObject *>>(eventsAmong(context, *candidates, *predicate))
                   : context.executeFetchRequest(FetchRequest(QStringLiteral("Event"), *predicate));
    if (!events)
        qWarning().noquote() << "Import report: events not fetched:" << events.error();
    else
        for (ManagedObject *object : *events) {
            const auto *event = dynamic_cast<const Event *>(object);
            if (event && !event->hasValidDate())
                m_invalidDates.append({event->date(), event->objectDescription()});
        }
    QString firstFormat;
    // Whether a second format is found with this one.
    const auto secondFormat = [&firstFormat](const QString &format) {
        if (format.isEmpty())
            return false;
        if (firstFormat.isEmpty())
            firstFormat = format;
        return format != firstFormat;
    };
    for (const QString &format : dateFormats) {
        if (secondFormat(format)) {
            m_moreThanOneFormatUsed = true;
            return;
        }
    }
    for (const QString &date : dateTexts) {
        QString format;
        if (DateParser::dateFromStringOnlyParseFullDatesUsedDateFormat(date, true, &format).isValid() &&
            secondFormat(format)) {
            m_moreThanOneFormatUsed = true;
            return;
        }
    }
}

void GedcomImporterWarningSheet::fillTables()
{
    if (m_droppedLinesTableView) {
        m_droppedLinesTableView->setEmptyListInformativeString(
            str("_GedcomImporterWarningSheet_EmptyDroppedLinesTableViewInfo"));
        static_cast<DroppedLinesModel *>(m_droppedLinesTableView->model())->setLines(m_droppedLines);
    }
    if (auto *summary = outlet<QLabel>(QStringLiteral("droppedLinesSummaryView"))) {
        summary->setText(droppedLinesSummary(m_droppedLines));
        summary->setVisible(!m_droppedLines.isEmpty());
    }
    if (m_invalidDatesTableView) {
        m_invalidDatesTableView->setEmptyListInformativeString(
            str("_GedcomImporterWarningSheet_EmptyInvalidDatesTableViewInfo"));
        auto *model = static_cast<QStandardItemModel *>(m_invalidDatesTableView->model());
        model->setRowCount(0);
        for (const InvalidDate &row : m_invalidDates)
            model->appendRow({cell(row.date), cell(row.objectDescription)});
    }
    if (auto *notice = outlet<QLabel>(QStringLiteral("moreThanOneDateUsedWarningView")))
        notice->setVisible(m_moreThanOneFormatUsed);
    const qsizetype file[] = {m_fileCounts.persons, m_fileCounts.families, m_fileCounts.sources,
                              m_fileCounts.media};
    const qsizetype imported[] = {m_importedCounts.persons, m_importedCounts.families,
                                  m_importedCounts.sources, m_importedCounts.media};
    for (int column = 0; column < 4; ++column) {
        if (auto *label = outlet<QLabel>(QStringLiteral("fileCount%1").arg(column)))
            label->setText(QString::number(file[column]));
        if (auto *label = outlet<QLabel>(QStringLiteral("importedCount%1").arg(column)))
            label->setText(QString::number(imported[column]));
    }
}

bool GedcomImporterWarningSheet::openSheetIfNeccessary()
{
    if (m_noDataImported) {
        m_alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  str("_GedcomImporterWarningSheet_NoDataImportedHeadline"),
                                  QMessageBox::NoButton, m_windowForSheet);
        m_alert->setObjectName(QStringLiteral("noDataImportedAlert"));
        m_alert->setInformativeText(str("_GedcomImporterWarningSheet_NoDataImportedInformative"));
        m_alert->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setWindowModality(Qt::WindowModal);
        m_aliveWhileAlert = shared_from_this();
        connect(m_alert, &QMessageBox::finished, this, [this] { noDataImportedAlertDidEnd(); });
        m_alert->open();
        return true;
    }
    if (m_droppedLines.isEmpty() && m_invalidDates.isEmpty() && !m_moreThanOneFormatUsed)
        return false;
    return openAsSheetModalForWindow(m_windowForSheet);
}

void GedcomImporterWarningSheet::noDataImportedAlertDidEnd()
{
    m_alert = nullptr;
    ended();
    // The last reference may be this one: the sheet goes once the alert's signal has returned.
    std::shared_ptr<BaseSheet> self = std::move(m_aliveWhileAlert);
    QMetaObject::invokeMethod(
        this, [self] {}, Qt::QueuedConnection);
}

void GedcomImporterWarningSheet::close()
{
    const bool wasOpen = isOpen();
    BaseSheet::close();
    if (wasOpen)
        ended();
}

void GedcomImporterWarningSheet::ended()
{
    if (std::function<void()> handler = std::exchange(m_didEnd, {}))
        handler();
}
