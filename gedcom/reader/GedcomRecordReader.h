#pragma once
// Reads a GEDCOM file as a list of records without holding the file, its text or its line tree in
// memory: one sweep finds the character set, a second one where each record's level-0 line begins
// and what kind of record it is; afterwards the records are read back, decoded and built into line
// trees a window at a time. A window's text decodes exactly as the whole file would, since it is
// cut only at line ends, and its tree is the part of the file's tree that holds its records.

#include "gedcom/reader/GedcomImporterLine.h"
#include "gedcom/reader/GedcomTextDecoding.h"

#include <QFile>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class GedcomRecordReader final {
public:
    // Sorts a record by its level-0 line's content (trailing blanks off, a doubled "@" not yet single).
    using Classifier = std::function<quint8(QStringView content)>;

    // Opens the file (only a regular file; anything else reads as no records) and sweeps it. The
    // progress callback gets line indexes as GedcomImporterLine::buildTree reports them.
    void scan(const QString &path, const Classifier &classify,
              const GedcomImporterLine::TreeProgress &progress = {});
    void close();

    qsizetype recordCount() const { return qsizetype(m_records.size()); }
    quint8 kind(std::size_t index) const { return m_records[index].kind; }
    // The 1-based number of the record's level-0 line in the file.
    qsizetype lineNumber(std::size_t index) const { return m_records[index].lineNumber; }
    const GedcomTextDecoding::FileEncoding &encoding() const { return m_encoding; }

    // The tree of a window: the records of the kind from first on, others between them left out,
    // up to the window's size (at least one). indexes receives the records in the tree, in order,
    // end the first record after the window.
    std::unique_ptr<GedcomImporterLine> readWindow(std::size_t first, quint8 kind,
                                                   std::vector<std::size_t> &indexes, std::size_t &end);

    // The tags the trees share.
    GedcomTagInterner &tags() { return m_tags; }

    // The lines longer than GedcomTextDecoding::maximumLineBytes that the sweep left out (logged),
    // in file order: no record holds them.
    struct DroppedLine {
        qsizetype offset = 0;
        qsizetype size = 0; // with its line end
    };
    const std::vector<DroppedLine> &droppedLines() const { return m_droppedLines; }

private:
    // Appends the file's bytes from from to to, the dropped lines among them left out.
    void appendRange(QByteArray &bytes, qsizetype from, qsizetype to) const;

    struct Record {
        qsizetype offset = 0; // where its level-0 line begins in the file
        qsizetype lineNumber = 0;
        quint8 kind = 0;
    };
    std::vector<Record> m_records;
    std::unique_ptr<QFile> m_file;
    qsizetype m_fileSize = 0;
    GedcomTextDecoding::FileEncoding m_encoding;
    std::vector<DroppedLine> m_droppedLines;
    GedcomTagInterner m_tags;
};
