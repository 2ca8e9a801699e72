#pragma once
// The floating picker of any object of the document of one entity ("BaseObject", everything,
// until the caller names another, such as "SourceContainer" or "MediaContainer"). The search keeps
// the objects whose search text contains the typed text, ignoring case and accents; the folded
// search texts are cached per object, so narrowing a long list stays quick.

#include "app/ui/SelectionListWidget.h"

class ObjectSelectionWidget final : public SelectionListWidget {
    Q_OBJECT
public:
    explicit ObjectSelectionWidget(ObjectContext *context, QObject *parent = nullptr);

    // Takes effect when the interface is built, at once when it already is.
    void setEntityNameToFetch(const QString &entityName);
    void searchFieldChanged() override;

    QString nibName() const override { return QStringLiteral("ObjectSelectionWidget.nib"); }
    QString title() const override;

protected:
    QString entityName() const override { return m_entityName; }
    QList<ArrayTableModel::Column> columns() const override;
    QHash<QString, QString> headerImageNames() const override;

private:
    QString m_entityName = QStringLiteral("BaseObject");
};
