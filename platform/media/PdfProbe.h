#pragma once
// Reads PDF documents in a child process ("arborly-pdf-probe") with a time limit, so that a
// document that makes Qt's PDF library loop (a page tree that points to itself) costs a bounded
// wait and an error instead of a frozen window. Answers are kept per document (by the bytes'
// hash) for the life of the process: a document is read once, whatever asks for it again.
//
// Any thread; a thread waits for its own reads.

#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace PdfProbe {

struct Document {
    int pageCount = 0;
    QSizeF firstPageSize; // in points
    QImage firstPage;     // at one pixel per point, fitted into 4000 by 4000 pixels
};

// The document's first page and page count; an error that says why for bytes that are no readable
// PDF, or that the probe did not answer within the time limit.
Result<Document> read(const QByteArray &bytes);

// The time limit of one read, 10 seconds unless set (tests shorten it).
int timeLimitMilliseconds();
void setTimeLimitMilliseconds(int milliseconds);
// Forgets the answers kept so far.
void clearCache();

// The probe's side: reads the PDF file and writes the answer to standard output. Answers the
// process's exit code.
int runProbe(const QString &path);

} // namespace PdfProbe
