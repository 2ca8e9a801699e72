/*
 * Sets up the pane that edits one person fact, which is found under the key personFactObject. The
 * static title and icon methods read the fact from a description, while the instance methods go
 * through the edited object, and the shared sub views get that same fact from the objectFor
 * methods.
 */
#include "editing/persons/EditPersonFactPane.h"

#include "model/FunctionPaneDescription.h"
#include "model/PersonFact.h"
#include "platform/foundation/LocalizedString.h"

using namespace Qt::StringLiterals;

namespace {

// Works on a description alone, so title and icon can be made without a pane. Null when the object
// is missing or is not a PersonFact.
PersonFact *factIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<PersonFact *>(
        ObjectEditorPane::objectInDescription(description, u"personFactObject"_s));
}

} // namespace

EditPersonFactPane::EditPersonFactPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), u"personFactObject"_s)
{
}

EditPersonFactPane::~EditPersonFactPane() = default;

// The localized pane name, then a space and the fact's type; without a fact the name stands alone,
// with no trailing space.
QString EditPersonFactPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(u"_EditPersonFactPaneName"_s);
    if (const PersonFact *fact = factIn(description))
        name += u" "_s + fact->localizedFactTypeString();
    return name;
}

QImage EditPersonFactPane::displayIconWithDescription(const FunctionPaneDescription &description)
{
    const PersonFact *fact = factIn(description);
    return fact ? fact->objectIcon() : QImage();
}

QList<ObjectEditorPane::SubViewPlace> EditPersonFactPane::subViewPlaces() const
{
    return {
        {u"EditPersonFactPane_StandardInfo"_s, u"L;0.8;H/L;0.5;V"_s},
        {u"SharedSubView_Media"_s, u"L/R"_s},
        {u"SharedSubView_Note"_s, u"L/L/R"_s},
        {u"SharedSubView_Source"_s, u"R"_s},
        {u"SharedSubView_Label"_s, u"L/L/R"_s},
        {u"SharedSubView_ChangeDate"_s, u"L/R/R"_s},
    };
}

PersonFact *EditPersonFactPane::personFactObject() const
{
    return dynamic_cast<PersonFact *>(editedObject());
}

// This and the four answers below return the edited fact, or null when there is none.
ManagedObject *EditPersonFactPane::objectForNote() const
{
    return personFactObject();
}
ManagedObject *EditPersonFactPane::objectForSource() const
{
    return personFactObject();
}
ManagedObject *EditPersonFactPane::objectForMedia() const
{
    return personFactObject();
}
ManagedObject *EditPersonFactPane::objectForChangeDate() const
{
    return personFactObject();
}
ManagedObject *EditPersonFactPane::objectForLabel() const
{
    return personFactObject();
}
