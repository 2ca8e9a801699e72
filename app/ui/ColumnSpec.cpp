/*
 * Converts constant column specifications into the table model's columns, keeping their order;
 * header images and titles are looked up during the call, not when the constants are set up.
 */
#include "app/ui/ColumnSpec.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

ArrayTableModel::Column ColumnSpec::column() const
{
    ArrayTableModel::Column column;
    column.identifier = QString::fromLatin1(identifier);
    column.keyPath = QString::fromLatin1(keyPath);
    column.sortKeyPath = QString::fromLatin1(sortKeyPath);
    // Reads the first character, so an absent image or title has to be "" rather than null.
    if (*headerImage) {
        // For example, 16 requests a 16 by 16 image, while 0 passes an invalid QSize and so
        // requests no size.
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

QList<ArrayTableModel::Column> ColumnSpec::columns(std::span<const ColumnSpec> specs)
{
    QList<ArrayTableModel::Column> columns;
    columns.reserve(static_cast<qsizetype>(specs.size()));
    for (const ColumnSpec &spec : specs)
        columns.append(spec.column());
    return columns;
}
