#pragma once
// The report after a GEDCOM import: every line or record that did not become data, with its line
// number and the count of the lines below it; the events whose dates no format reads; a notice when
// the file's full dates were read with more than one format; and the file's counts of persons,
// families, sources and media beside those the import made. An import that brought neither a
// person nor a source shows an alert instead, and nothing else.
//
// The reader calls prepareOpen at the end of an import; it copies everything the sheet shows, since
// the importer and its context are gone when the sheet opens. openSheetIfNeccessary then shows the
// alert or the sheet on the window given; either keeps the sheet alive until it ends. Made through
// BaseSheet::create<GedcomImporterWarningSheet>(window). Main thread only.

#include "app/ui/BaseSheet.h"
#include "gedcom/reader/GedcomDroppedLine.h"
#include "gedcom/reader/GedcomImportWarnings.h"
#include "gedcom/reader/GedcomImporter.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class AquaSelectionInfoTableView;
class ObjectContext;

class GedcomImporterWarningSheet final : public BaseSheet, public GedcomImportWarnings {
    Q_OBJECT
public:
    // A row of the unreadable dates.
    struct InvalidDate {
        QString date;
        QString objectDescription;
        bool operator==(const InvalidDate &) const = default;
    };

    explicit GedcomImporterWarningSheet(QWidget *windowForSheet = nullptr);
    ~GedcomImporterWarningSheet() override;

    void setWindowForSheet(QWidget *window) { m_windowForSheet = window; }
    QWidget *windowForSheet() const { return m_windowForSheet; }
    // Called once the alert or the sheet has ended (also when nothing was shown, by the caller's
    // choice): a merge opens its own sheet only then.
    void setDidEndHandler(std::function<void()> handler) { m_didEnd = std::move(handler); }

    QString nibName() const override;
    QString titleForHeader() const override;
    void nibDidLoad() override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {650, 600}; }
    void close() override;

    void prepareOpen(const GedcomImporter &importer) override;
    bool openSheetIfNeccessary() override;
    // The date check of prepareOpen: the events of the context whose date text does not read, and
    // whether the date texts read as full dates in more than one format: the formats already found
    // for some texts, then those of the other texts (each once). Only the unreadable events are
    // fetched: reading every event of a large file costs seconds. candidates, when given, holds every
    // event that may have such a date (those an import into an eventless context gave one): only
    // they are looked at, and no event table is searched.
    void collectDates(ObjectContext &context, const QSet<QString> &dateFormats,
                      const QSet<QString> &dateTexts, const std::vector<ObjectID> *candidates = nullptr);

    const QList<GedcomDroppedLine> &droppedLines() const { return m_droppedLines; }
    const QList<InvalidDate> &invalidDates() const { return m_invalidDates; }
    bool moreThanOneFormatUsed() const { return m_moreThanOneFormatUsed; }
    bool noDataImported() const { return m_noDataImported; }
    const GedcomRecordCounts &fileCounts() const { return m_fileCounts; }
    const GedcomRecordCounts &importedCounts() const { return m_importedCounts; }
    // The no-data alert while it shows; nullptr otherwise.
    QMessageBox *noDataAlert() const { return m_alert; }

    static QString reasonText(GedcomDroppedLine::Reason reason);
    // The row's reason; a missing file is named.
    static QString reasonText(const GedcomDroppedLine &line);
    // "4,306 lines in all. By kind of line: REFN 1,337, _PLC 300 …"; empty without lines.
    static QString droppedLinesSummary(const QList<GedcomDroppedLine> &lines);

private:
    void fillTables();
    void noDataImportedAlertDidEnd();
    void ended();

    QPointer<QWidget> m_windowForSheet;
    QList<GedcomDroppedLine> m_droppedLines;
    QList<InvalidDate> m_invalidDates;
    bool m_moreThanOneFormatUsed = false;
    bool m_noDataImported = false;
    GedcomRecordCounts m_fileCounts;
    GedcomRecordCounts m_importedCounts;
    AquaSelectionInfoTableView *m_droppedLinesTableView = nullptr;
    AquaSelectionInfoTableView *m_invalidDatesTableView = nullptr;
    QPointer<QMessageBox> m_alert;
    std::shared_ptr<BaseSheet> m_aliveWhileAlert;
    std::function<void()> m_didEnd;
};
