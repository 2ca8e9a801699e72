/*
 * Adapts the general event editor to family events by giving it the key the event is stored under
 * and the name of its standard-info sub view. Title and icon are static and read the event from a
 * description, so they need no pane.
 */
#include "editing/families/EditFamilyEventPane.h"

#include "model/FamilyEvent.h"

EditFamilyEventPane::EditFamilyEventPane(std::shared_ptr<FunctionPaneDescription> description)
    : EventEditorPane(std::move(description), QStringLiteral("familyEventObject"),
                      QStringLiteral("EditFamilyEventPane_StandardInfo"))
{
}

EditFamilyEventPane::~EditFamilyEventPane() = default;

QString EditFamilyEventPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return eventDisplayName(description, QStringLiteral("familyEventObject"),
                            QStringLiteral("_EditFamilyEventPaneName"));
}

QImage EditFamilyEventPane::displayIconWithDescription(const FunctionPaneDescription &description)
{
    return eventDisplayIcon(description, QStringLiteral("familyEventObject"));
}

FamilyEvent *EditFamilyEventPane::familyEventObject() const
{
    // Null when there is no event or it is not a family event.
    return dynamic_cast<FamilyEvent *>(eventObject());
}
