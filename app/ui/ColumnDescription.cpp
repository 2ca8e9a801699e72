/*
 * Turns constant column rows into table model columns, in the order given, converting the C
 * strings and resolving header images and titles at the time of the call.
 */
#include "app/ui/ColumnDescription.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

ArrayTableModel::Column ColumnDescription::column() const
{
    ArrayTableModel::Column column;
    column.identifier = QString::fromLatin1(identifier);
    column.keyPath = QString::fromLatin1(keyPath);
    column.sortKeyPath = QString::fromLatin1(sortKeyPath);
    // The text is tested by its first character, so "none" must be "" and never null.
    if (*headerImage) {
        // A size of 16 asks for a 16 by 16 image; zero or less passes an invalid QSize, meaning no
        // size is requested.
        const QSize size = headerImageSize > 0 ? QSize(headerImageSize, headerImageSize) : QSize();
        column.headerImage = Images::imageNamed(QString::fromLatin1(headerImage), size);
    }
    if (*titleKey)
        column.title = localizedString(titleKey);
    column.editable = editable;
    column.alignment = alignment;
    column.comparison = comparison;
    return column;
}

QList<ArrayTableModel::Column> ColumnDescription::columns(std::span<const ColumnDescription> specs)
{
    QList<ArrayTableModel::Column> columns;
    columns.reserve(static_cast<qsizetype>(specs.size()));
    for (const ColumnDescription &spec : specs)
        columns.append(spec.column());
    return columns;
}
