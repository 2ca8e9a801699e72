#pragma once
// The floating picker of a source: the document's sources with a search field that keeps the
// sources whose title contains the whole typed text, ignoring case and accents.

#include "app/ui/SelectionListWidget.h"

class Source;

class SourceSelectionWidget final : public SelectionListWidget {
    Q_OBJECT
public:
    explicit SourceSelectionWidget(ObjectContext *context, QObject *parent = nullptr);

    void searchFieldChanged() override;
    Source *selectedSource() const;

    QString nibName() const override { return QStringLiteral("SourceSelectionWidget.nib"); }
    QString title() const override;

protected:
    QString entityName() const override { return QStringLiteral("Source"); }
    QList<ArrayTableModel::Column> columns() const override;
};
