/*
 * Turns the stored category name into what a selector shows: a localized text, an icon and a count
 * of events. The name serves both as the key of the string table and as the base of the image
 * name. valueForUndefinedKey offers the three results to key-value access.
 */
#include "model/HistoryCategory.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

namespace {

const QString nameKey = QStringLiteral("name");
const QString historyEventsKey = QStringLiteral("historyEvents");

} // namespace

QString HistoryCategory::name() const
{
    return stringForKey(nameKey);
}

QString HistoryCategory::localizedName() const
{
    const QString key = name();
    return key.isEmpty() ? QString() : localizedString(key, QStringLiteral("HistoryDatabase"));
}

QString HistoryCategory::iconNameForCategoryName(const QString &name)
{
    // Works on a copy, since replace() changes its string: "_HDB_Custom" becomes
    // "HistoryCategory_Custom.png".
    return QString(name).replace(QStringLiteral("_HDB_"), QStringLiteral("HistoryCategory_")) +
           QStringLiteral(".png");
}

QImage HistoryCategory::icon() const
{
    return Images::imageNamed(iconNameForCategoryName(name()));
}

int HistoryCategory::eventsCount() const
{
    return int(objectsForKey(historyEventsKey).size());
}

QVariant HistoryCategory::valueForUndefinedKey(const QString &key) const
{
    if (key == u"localizedName")
        return localizedName();
    if (key == u"icon") {
        const QImage image = icon();
        // A null image is reported as no value.
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (key == u"eventsCount")
        return eventsCount();
    return ManagedObject::valueForUndefinedKey(key);
}
