#pragma once
// The body of a multipart/form-data request. Header values (field and file names) keep their
// double quotation marks escaped and lose their line breaks, so a value cannot end its header or
// start another.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace MultipartForm {

using Fields = QList<QPair<QString, QVariant>>;

// For each field in order: a string is a plain part; a file URL a file part with the file's
// bytes (its last path component as file name); a QByteArray a file part named after the field;
// any other value adds only its boundary line. Ends with "--<boundary>--\r\n".
QByteArray dataForPOSTWithDictionary(const Fields &fields, const QString &boundary);

// The text between the quotation marks of a header parameter.
QByteArray quotedHeaderValue(const QString &value);

} // namespace MultipartForm
