/*
 * Supplies SelectionListWidget with what sets this picker apart: interface name, title, columns,
 * header image and entity. Typed text goes to the base's search over the stringForSearching key
 * path.
 */
#include "app/ui/ObjectSelectionWidget.h"

#include "app/ui/ColumnDescription.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QLineEdit>
#include <QTableView>

ObjectSelectionWidget::ObjectSelectionWidget(ObjectContext *context, QObject *parent)
    : SelectionListWidget(context, parent)
{
    // Called in a constructor, nibName() resolves to this class's own override; the class is
    // final, so no subclass could expect another.
    registerInterface(nibName());
}

QString ObjectSelectionWidget::title() const
{
    return localizedString(QStringLiteral("_ObjectSelectionWidget_Title"));
}

QList<ArrayTableModel::Column> ObjectSelectionWidget::columns() const
{
    static constexpr ColumnDescription specs[] = {
        {.identifier = "icon", .keyPath = "objectIcon", .alignment = Qt::AlignCenter},
        {"description", "objectDescription", "", "", "_ObjectSelectionWidget_DescriptionColumn"},
    };
    return ColumnDescription::columns(specs);
}

void ObjectSelectionWidget::setEntityNameToFetch(const QString &entityName)
{
    m_entityName = entityName;
    if (arrayController())
        prepareContent();
}

void ObjectSelectionWidget::searchFieldChanged()
{
    searchFieldTextInKeyPath(QStringLiteral("stringForSearching"));
}

QHash<QString, QString> ObjectSelectionWidget::headerImageNames() const
{
    // The key is the identifier of the icon column in columns(), which has no title there; keep
    // the two alike.
    return {{QStringLiteral("icon"), QStringLiteral("PersonEventTableHeader.png")}};
}
