/*
 * Lists the document's Source objects by title and author and filters them by title. The base
 * class does the work of the table and the search; the overrides here give it the entity, the
 * columns and the key path to search.
 */
#include "app/ui/SourceSelectionWidget.h"

#include "app/ui/ColumnDescription.h"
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
    static constexpr ColumnDescription specs[] = {
        {"title", "title", "", "", "_SourceSelectionWidget_TitleColumn"},
        {"author", "author", "", "", "_SourceSelectionWidget_AuthorColumn"},
    };
    return ColumnDescription::columns(specs);
}

void SourceSelectionWidget::searchFieldChanged()
{
    searchFieldTextInKeyPath(QStringLiteral("title")); // one containment of the whole text
}

Source *SourceSelectionWidget::selectedSource() const
{
    // Gives nullptr both when nothing is selected and when the selected object is not a Source.
    return dynamic_cast<Source *>(selectedObject());
}
