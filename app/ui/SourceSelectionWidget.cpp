#include "app/ui/SourceSelectionWidget.h"

#include "model/Source.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"

#include <QLineEdit>

SourceSelectionWidget::SourceSelectionWidget(ObjectContext *context, QObject *parent)
    : SelectionListWidget(context, parent)
{
    registerInterface(nibName());
}

QString SourceSelectionWidget::title() const
{
    return localizedString(QStringLiteral("_SourceSelectionWidget_Title"));
}

QList<ArrayTableModel::Column> SourceSelectionWidget::columns() const
{
    return {{QStringLiteral("title"), QStringLiteral("title"),
             localizedString(QStringLiteral("_SourceSelectionWidget_TitleColumn"))},
            {QStringLiteral("author"), QStringLiteral("author"),
             localizedString(QStringLiteral("_SourceSelectionWidget_AuthorColumn"))}};
}

void SourceSelectionWidget::searchFieldChanged()
{
    searchFieldTextInKeyPath(QStringLiteral("title")); // one containment of the whole text
}

Source *SourceSelectionWidget::selectedSource() const
{
    return dynamic_cast<Source *>(selectedObject());
}
