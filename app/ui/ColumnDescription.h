#pragma once
// A table's column written as a row of a constant table: what it shows, how it sorts and what its
// header holds. Rows are written positionally for the common fields, or with designated
// initializers where a later field is needed. column() makes the table model's column of a row;
// what a row cannot say (a value computed by the list's owner, a value transformer registered at
// run time) is set on that column afterwards.

#include "platform/controllers/ArrayTableModel.h"

#include <QList>

#include <span>

struct ColumnDescription {
    const char *identifier;
    const char *keyPath;
    // "" sorts by keyPath.
    const char *sortKeyPath = "";
    // An image of Images shown in the header; "" for none.
    const char *headerImage = "";
    // The localization key of the header's title; "" for none.
    const char *titleKey = "";
    // The setting that shows the column; "" for a column that is always there. The list reads it.
    const char *preference = "";
    bool editable = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    SortDescriptor::Comparison comparison = SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare;
    // The header image's width and height; 0 keeps the image's own size.
    int headerImageSize = 16;

    ArrayTableModel::Column column() const;
    static QList<ArrayTableModel::Column> columns(std::span<const ColumnDescription> specs);
};
