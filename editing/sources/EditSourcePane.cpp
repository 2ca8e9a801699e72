#include "editing/sources/EditSourcePane.h"

#include "model/FunctionPaneDescription.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

Source *sourceIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<Source *>(ObjectEditorPane::objectInDescription(description, str("sourceObject")));
}

} // namespace

EditSourcePane::EditSourcePane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), str("sourceObject"))
{
}

EditSourcePane::~EditSourcePane() = default;

QString EditSourcePane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(str("_EditSourcePaneName"));
    // A set title follows, also an empty one; a source never titled shows the name alone.
    if (const Source *source = sourceIn(description); source && !source->valueForKey(str("title")).isNull())
        name += str(" ") + source->title();
    return name;
}

QImage EditSourcePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(str("EditSourceListIcon.png"));
}

Source *EditSourcePane::sourceOfPane(const BaseFunctionPaneController *pane)
{
    return pane && pane->functionPaneDescription() ? sourceIn(*pane->functionPaneDescription()) : nullptr;
}

QList<ObjectEditorPane::SubViewPlace> EditSourcePane::subViewPlaces() const
{
    return {
        {str("EditSourcePane_StandardInfo"), str("L;0.5;H")},
        {str("EditSourcePane_Text"), str("L")},
        {str("SharedSubView_Media"), str("L")},
        {str("SharedSubView_Note"), str("L")},
        {str("SharedSubView_Label"), str("L")},
        {str("EditSourcePane_ObjectsWithSource"), str("R")},
        {str("SharedSubView_ChangeDate"), str("L"), false},
    };
}

Source *EditSourcePane::sourceObject() const
{
    return dynamic_cast<Source *>(editedObject());
}

ManagedObject *EditSourcePane::objectForNote() const { return sourceObject(); }
ManagedObject *EditSourcePane::objectForMedia() const { return sourceObject(); }
ManagedObject *EditSourcePane::objectForChangeDate() const { return sourceObject(); }
ManagedObject *EditSourcePane::objectForLabel() const { return sourceObject(); }
