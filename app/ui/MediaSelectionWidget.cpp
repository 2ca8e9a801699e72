/*
 * Supplies what the shared selection list needs to offer media: the interface name, the title, an
 * icon column and a title column, the key path to search and a typed view of the selected object.
 */
#include "app/ui/MediaSelectionWidget.h"

#include "app/ui/ColumnDescription.h"
#include "model/BaseMedia.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"

#include <QLineEdit>

MediaSelectionWidget::MediaSelectionWidget(ObjectContext *context, QObject *parent)
    : SelectionListWidget(context, parent)
{
    // A virtual call in a constructor resolves to this class's own override, which is the name
    // wanted here.
    registerInterface(nibName());
}

QString MediaSelectionWidget::title() const
{
    return localizedString(QStringLiteral("_MediaSelectionWidget_Title"));
}

QList<ArrayTableModel::Column> MediaSelectionWidget::columns() const
{
    static constexpr ColumnDescription specs[] = {
        {.identifier = "icon", .keyPath = "objectIcon", .alignment = Qt::AlignCenter},
        {"title", "title", "", "", "_MediaSelectionWidget_TitleColumn"},
    };
    return ColumnDescription::columns(specs);
}

void MediaSelectionWidget::searchFieldChanged()
{
    searchFieldTextInKeyPath(QStringLiteral("title"));
}

BaseMedia *MediaSelectionWidget::selectedMedia() const
{
    // The cast gives null when nothing is selected or the object is not a BaseMedia.
    return dynamic_cast<BaseMedia *>(selectedObject());
}
