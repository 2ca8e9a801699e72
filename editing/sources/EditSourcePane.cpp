/*
 * Ties the source editor to the source stored under "sourceObject" in its pane description. The
 * static functions need only a description or a pane, so title and icon can be had without an
 * editor instance, while the member functions go through editedObject(). The source's sub views
 * find their source with sourceOfPane(), and the four provider answers all hand out
 * sourceObject().
 */
#include "editing/sources/EditSourcePane.h"

#include "model/FunctionPaneDescription.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

using namespace Qt::StringLiterals;

namespace {

Source *sourceIn(const FunctionPaneDescription &description)
{
    // A missing object and one of another class both come out of the cast as nullptr, so callers
    // need a single test.
    return dynamic_cast<Source *>(ObjectEditorPane::objectInDescription(description, u"sourceObject"_s));
}

} // namespace

EditSourcePane::EditSourcePane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), u"sourceObject"_s)
{
}

EditSourcePane::~EditSourcePane() = default;

QString EditSourcePane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(u"_EditSourcePaneName"_s);
    // A set title follows, also an empty one; a source never titled shows the name alone.
    if (const Source *source = sourceIn(description); source && !source->valueForKey(u"title"_s).isNull())
        name += u" "_s + source->title();
    return name;
}

QImage EditSourcePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"EditSourceListIcon.png"_s);
}

Source *EditSourcePane::sourceOfPane(const BaseFunctionPaneController *pane)
{
    // Sub views pass in their functionPane(), so a missing pane or description must give nullptr
    // instead of being dereferenced.
    return pane && pane->functionPaneDescription() ? sourceIn(*pane->functionPaneDescription()) : nullptr;
}

QList<ObjectEditorPane::SubViewPlace> EditSourcePane::subViewPlaces() const
{
    return {
        {u"EditSourcePane_StandardInfo"_s, u"L;0.5;H"_s},
        {u"EditSourcePane_Text"_s, u"L"_s},
        {u"SharedSubView_Media"_s, u"L"_s},
        {u"SharedSubView_Note"_s, u"L"_s},
        {u"SharedSubView_Label"_s, u"L"_s},
        {u"EditSourcePane_ObjectsWithSource"_s, u"R"_s},
        {u"SharedSubView_ChangeDate"_s, u"L"_s, false},
    };
}

Source *EditSourcePane::sourceObject() const
{
    // Gives nullptr if the edited object is no source; the provider answers below pass that on
    // unchanged.
    return dynamic_cast<Source *>(editedObject());
}

ManagedObject *EditSourcePane::objectForNote() const
{
    return sourceObject();
}
ManagedObject *EditSourcePane::objectForMedia() const
{
    return sourceObject();
}
ManagedObject *EditSourcePane::objectForChangeDate() const
{
    return sourceObject();
}
ManagedObject *EditSourcePane::objectForLabel() const
{
    return sourceObject();
}
