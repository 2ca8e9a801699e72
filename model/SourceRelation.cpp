/*
 * Gives typed access to the stored fields of a citation and turns its certainty number into
 * localized text and menu items. One range check guards both the title lookup and the setter. The
 * two ends of the link are fetched by key and cast to their class.
 */
#include "model/SourceRelation.h"

#include "model/Source.h"
#include "model/SourceContainer.h"
#include "platform/foundation/LocalizedString.h"

#include <array>

namespace {

const QString certaintyKey = QStringLiteral("certainty");

// Title keys by stored value; the spelling of the last key is kept as the tables have it.
const std::array<const char *, 4> certaintyTitleKeys{
    "_SourceRelation_Certainty_Unreliable",
    "_SourceRelation_Certainty_Questionable",
    "_SourceRelation_Certainty_SecondHand",
    "_SourceRelation_Certainty_FristHand",
};

// Both ends count as valid. The title table is indexed directly with the value, so this range and
// the table's entries must change together.
bool isCertainty(int value)
{
    return value >= SourceRelation::Unreliable && value <= SourceRelation::FirstHand;
}

} // namespace

QString SourceRelation::certaintyTitle(int certainty)
{
    if (!isCertainty(certainty))
        return {};
    return localizedString(QString::fromLatin1(certaintyTitleKeys[std::size_t(certainty)]));
}

QList<MenuItemData> SourceRelation::certaintyLevelsMenu()
{
    QList<MenuItemData> items;
    for (int value = Unreliable; value <= FirstHand; ++value)
        items.append(MenuItemData{certaintyTitle(value), value});
    return items;
}

QString SourceRelation::page() const
{
    return stringForKey(QStringLiteral("page"));
}

void SourceRelation::setPage(const QString &page)
{
    setStoredValue(QStringLiteral("page"), page);
}

int SourceRelation::certainty() const
{
    return int(integerForKey(certaintyKey));
}

bool SourceRelation::hasCertainty() const
{
    // Asks for the raw value, because the integer reading gives 0 both for an unset certainty and
    // for a stored Unreliable.
    return !valueForKey(certaintyKey).isNull();
}

Result<void> SourceRelation::setCertainty(int certainty)
{
    if (!isCertainty(certainty))
        return Error{QStringLiteral("The certainty %1 is not one of the levels 0 to 3.").arg(certainty)};
    return setValueForKey(certaintyKey, certainty);
}

Source *SourceRelation::source() const
{
    // The cast also yields nullptr when the object found is of another class.
    return dynamic_cast<Source *>(objectForKey(QStringLiteral("source")));
}

SourceContainer *SourceRelation::sourceContainer() const
{
    return dynamic_cast<SourceContainer *>(objectForKey(QStringLiteral("sourceContainer")));
}

bool SourceRelation::isEmpty() const
{
    return false;
}
