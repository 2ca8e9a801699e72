/*
 * Adapts the person event editor's standard info to family events: same base class, with another
 * object key, the family events' type menu and its own height.
 */
#include "editing/families/EditFamilyEventPane_StandardInfo.h"

#include "model/FamilyEvent.h"
#include "platform/foundation/LocalizedString.h"

EditFamilyEventPane_StandardInfo::EditFamilyEventPane_StandardInfo()
    : EditPersonEventPane_StandardInfo(QStringLiteral("familyEventObject"), &FamilyEvent::eventMenu, 230)
{
}

EditFamilyEventPane_StandardInfo::~EditFamilyEventPane_StandardInfo() = default;

QString EditFamilyEventPane_StandardInfo::subViewDisplayName()
{
    return localizedString(QStringLiteral("_EditFamilyEventPane_StandardInfoSubViewName"));
}

FamilyEvent *EditFamilyEventPane_StandardInfo::familyEventObject() const
{
    // Null when the event is missing or of another kind.
    return dynamic_cast<FamilyEvent *>(eventObject());
}
