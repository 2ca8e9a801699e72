/*
 * Builds the whole request body in memory, appending one part per field to a single byte array and
 * choosing the form of the part from the variant's type. Keys and file names go through the
 * quoting function before they enter a header, while contents are appended byte for byte. The
 * request's content type has to announce the same boundary.
 */
#include "auxiliary/MultipartForm.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace MultipartForm {

QByteArray quotedHeaderValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
    // Backslashes are doubled first, so the one put before a quotation mark is not doubled in
    // turn: a"b becomes a\"b.
    bytes.replace('\\', "\\\\").replace('"', "\\\"");
    return bytes;
}

QByteArray dataForPOSTWithDictionary(const Fields &fields, const QString &boundary)
{
    const QByteArray separator = "--" + boundary.toUtf8();
    QByteArray body;
    for (const auto &[key, value] : fields) {
        body += separator + "\r\n";
        const QByteArray disposition =
            "Content-Disposition: form-data; name=\"" + quotedHeaderValue(key) + '"';
        if (value.typeId() == QMetaType::QString) {
            body += disposition + "\r\n\r\n" + value.toString().toUtf8();
        } else if (value.typeId() == QMetaType::QUrl && value.toUrl().isLocalFile()) {
            const QString path = value.toUrl().toLocalFile();
            body += disposition + "; filename=\"" + quotedHeaderValue(QFileInfo(path).fileName()) + "\"\r\n";
            body += "Content-Type: application/octet-stream\r\n\r\n";
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                body += file.readAll();
        } else if (value.typeId() == QMetaType::QByteArray) {
            body += disposition + "; filename=\"" + quotedHeaderValue(key) + "\"\r\n";
            body += "Content-Type: application/octet-stream\r\n\r\n";
            body += value.toByteArray();
        }
        // This line break belongs to the next boundary line, not to the content.
        body += "\r\n";
    }
    body += separator + "--\r\n";
    return body;
}

} // namespace MultipartForm
