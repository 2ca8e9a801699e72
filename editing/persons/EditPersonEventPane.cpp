/*
 * Ties the shared event editor to person events: constructor, title and icon pass the same key,
 * personEventObject, to the inherited event code.
 */
#include "editing/persons/EditPersonEventPane.h"

#include "model/PersonEvent.h"

EditPersonEventPane::EditPersonEventPane(std::shared_ptr<FunctionPaneDescription> description)
    : EventEditorPane(std::move(description), QStringLiteral("personEventObject"),
                      QStringLiteral("EditPersonEventPane_StandardInfo"))
{
}

EditPersonEventPane::~EditPersonEventPane() = default;

QString EditPersonEventPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return eventDisplayName(description, QStringLiteral("personEventObject"),
                            QStringLiteral("_EditPersonEventPaneName"));
}

QImage EditPersonEventPane::displayIconWithDescription(const FunctionPaneDescription &description)
{
    return eventDisplayIcon(description, QStringLiteral("personEventObject"));
}

// Null when the pane edits nothing or when its event is not a PersonEvent, so callers have to
// check the result.
PersonEvent *EditPersonEventPane::personEventObject() const
{
    return dynamic_cast<PersonEvent *>(eventObject());
}
