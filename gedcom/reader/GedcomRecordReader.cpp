#include "gedcom/reader/GedcomRecordReader.h"

#include <QFileInfo>

#include <algorithm>

using GedcomTextDecoding::Decoder;

namespace {

// A window holds at least one record and stops growing past this many bytes of the file: its text
// and lines then take a few megabytes and stay in the processor's caches.
constexpr qsizetype windowBytes = qsizetype(1) << 21;

} // namespace

void GedcomRecordReader::scan(const QString &path, const Classifier &classify,
                              const GedcomImporterLine::TreeProgress &progress)
{
    close();
    // A GEDCOM path is outside input: only a regular file is read, never a device or a FIFO.
    if (!QFileInfo(path).isFile())
        return;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return;
    m_encoding = GedcomTextDecoding::detectFileEncoding(*file);
    m_fileSize = file->size();

    GedcomImporterLine::RecordScanner scanner(progress);
    const Decoder decoder = m_encoding.decoder;
    std::vector<qsizetype> recordLines;
    std::vector<quint8> recordKinds;
    std::vector<qsizetype> recordNumbers;
    const auto visit = [&](qsizetype lineIndex, qsizetype, QStringView content) {
        recordLines.push_back(lineIndex);
        recordKinds.push_back(classify(content));
        recordNumbers.push_back(scanner.linesRead() + 1);
    };
    // Each part decoded on its own: a line end is never inside a character, so the parts decode
    // to the text the whole file decodes to.
    GedcomTextDecoding::forEachPart(
        *file, m_encoding.bodyStart, decoder,
        [&](QByteArrayView part, qsizetype offset) {
            recordLines.clear();
            recordKinds.clear();
            recordNumbers.clear();
            scanner.scan(GedcomTextDecoding::decodePart(part, decoder), visit);
            const std::vector<qsizetype> starts = GedcomTextDecoding::lineStarts(part, decoder, recordLines);
            for (std::size_t k = 0; k < starts.size(); ++k)
                m_records.push_back({offset + starts[k], recordNumbers[k], recordKinds[k]});
        },
        [&](qsizetype offset, qsizetype size) {
            qWarning("A line of %lld bytes at byte %lld is longer than %lld bytes and was left out",
                     qlonglong(size), qlonglong(offset), qlonglong(GedcomTextDecoding::maximumLineBytes));
            m_droppedLines.push_back({offset, size});
            scanner.skipLine();
        });
    scanner.finish();
    m_file = std::move(file);
}

void GedcomRecordReader::close()
{
    m_file.reset();
    m_fileSize = 0;
    m_droppedLines.clear();
}

void GedcomRecordReader::appendRange(QByteArray &bytes, qsizetype from, qsizetype to) const
{
    // The lines left out lie in ascending order; those within the range are skipped.
    auto dropped = std::lower_bound(
        m_droppedLines.begin(), m_droppedLines.end(), from,
        [](const DroppedLine &line, qsizetype offset) { return line.offset + line.size <= offset; });
    while (from < to) {
        const qsizetype until = dropped != m_droppedLines.end() ? std::min(to, dropped->offset) : to;
        if (until > from && m_file->seek(from))
            bytes += m_file->read(until - from);
        if (dropped == m_droppedLines.end() || dropped->offset >= to)
            break;
        from = dropped->offset + dropped->size;
        ++dropped;
    }
}

std::unique_ptr<GedcomImporterLine> GedcomRecordReader::readWindow(std::size_t first, quint8 kind,
                                                                   std::vector<std::size_t> &indexes,
                                                                   std::size_t &end)
{
    indexes.clear();
    const auto endOf = [this](std::size_t index) {
        return index + 1 < m_records.size() ? m_records[index + 1].offset : m_fileSize;
    };
    qsizetype size = 0;
    std::size_t index = first;
    for (; index < m_records.size() && (size == 0 || size < windowBytes); ++index) {
        if (m_records[index].kind != kind)
            continue;
        size += endOf(index) - m_records[index].offset;
        indexes.push_back(index);
    }
    end = index;
    // The window's bytes, one read per run of records that follow one another in the file.
    QByteArray bytes;
    if (m_droppedLines.empty()) // else size counts lines that are not read
        bytes.reserve(size);
    for (std::size_t k = 0; m_file && k < indexes.size();) {
        std::size_t last = k;
        while (last + 1 < indexes.size() && indexes[last + 1] == indexes[last] + 1)
            ++last;
        appendRange(bytes, m_records[indexes[k]].offset, endOf(indexes[last]));
        k = last + 1;
    }
    // The sweep has logged the lines that fit nowhere already.
    return GedcomImporterLine::buildTree(GedcomTextDecoding::decodePart(bytes, m_encoding.decoder), m_tags,
                                         {}, GedcomImporterLine::MisfitLines::Quiet);
}
