#include "editing/persons/EditPersonFactPane.h"

#include "model/FunctionPaneDescription.h"
#include "model/PersonFact.h"
#include "platform/foundation/LocalizedString.h"

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

PersonFact *factIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<PersonFact *>(ObjectEditorPane::objectInDescription(description, str("personFactObject")));
}

} // namespace

EditPersonFactPane::EditPersonFactPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), str("personFactObject"))
{
}

EditPersonFactPane::~EditPersonFactPane() = default;

QString EditPersonFactPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(str("_EditPersonFactPaneName"));
    if (const PersonFact *fact = factIn(description))
        name += str(" ") + fact->localizedFactTypeString();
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
        {str("EditPersonFactPane_StandardInfo"), str("L;0.8;H/L;0.5;V")},
        {str("SharedSubView_Media"), str("L/R")},
        {str("SharedSubView_Note"), str("L/L/R")},
        {str("SharedSubView_Source"), str("R")},
        {str("SharedSubView_Label"), str("L/L/R")},
        {str("SharedSubView_ChangeDate"), str("L/R/R")},
    };
}

PersonFact *EditPersonFactPane::personFactObject() const
{
    return dynamic_cast<PersonFact *>(editedObject());
}

ManagedObject *EditPersonFactPane::objectForNote() const { return personFactObject(); }
ManagedObject *EditPersonFactPane::objectForSource() const { return personFactObject(); }
ManagedObject *EditPersonFactPane::objectForMedia() const { return personFactObject(); }
ManagedObject *EditPersonFactPane::objectForChangeDate() const { return personFactObject(); }
ManagedObject *EditPersonFactPane::objectForLabel() const { return personFactObject(); }
