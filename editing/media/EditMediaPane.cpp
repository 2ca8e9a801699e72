/*
 * Connects one medium to everything that edits it. The pane finds the medium under the key
 * "mediaObject" and gives that same object to each shared sub view that asks for its subject. The
 * sub views of the pane reach it through paneMediaObject with the same key, so the key has to be
 * equal in all these places. The title form binds its field directly to the medium and leaves room
 * for further rows.
 */
#include "editing/media/EditMediaPane.h"

#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/BaseMedia.h"
#include "model/FunctionPaneDescription.h"

#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditMediaPane::EditMediaPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), u"mediaObject"_s)
{
}

EditMediaPane::~EditMediaPane() = default;

// Null when nothing is edited or the edited object is not a medium, so callers have to test the
// result.
BaseMedia *EditMediaPane::mediaObject() const
{
    return dynamic_cast<BaseMedia *>(editedObject());
}

// Needs only the description and no pane object, which lets the static display name functions use
// it.
BaseMedia *EditMediaPane::mediaInDescription(const FunctionPaneDescription &description)
{
    return dynamic_cast<BaseMedia *>(ObjectEditorPane::objectInDescription(description, u"mediaObject"_s));
}

QString EditMediaPane::displayNameWithKey(const FunctionPaneDescription &description, const char *key)
{
    QString name = MediaEditing::string(key);
    // With a pane name of "Picture" and a medium titled "Harbour" the result is "Picture Harbour".
    // Without a medium or a title the pane name stands alone, with no trailing space.
    if (const BaseMedia *media = mediaInDescription(description); media && !media->title().isEmpty())
        name += u" "_s + media->title();
    return name;
}

// This and the next four answers return the medium itself, or null when there is none.
ManagedObject *EditMediaPane::objectForNote() const
{
    return mediaObject();
}
ManagedObject *EditMediaPane::objectForSource() const
{
    return mediaObject();
}
ManagedObject *EditMediaPane::objectForChangeDate() const
{
    return mediaObject();
}
ManagedObject *EditMediaPane::objectForLabel() const
{
    return mediaObject();
}
ManagedObject *EditMediaPane::objectForMediaRelations() const
{
    return mediaObject();
}

QList<ObjectEditorPane::SubViewPlace> EditMediaPane::pictureLikePlaces(const QString &standardInfo,
                                                                       const QString &content)
{
    return {
        {standardInfo, u"L;0.4;V"_s},
        {content, u"R"_s},
        {u"SharedSubView_MediaRelations"_s, u"L/R;0.5;H"_s},
        {u"SharedSubView_Note"_s, u"L/R/R;0.5;H"_s},
        {u"SharedSubView_Label"_s, u"L/R/R"_s},
        {u"SharedSubView_Source"_s, u"L/R/R"_s},
        {u"SharedSubView_ChangeDate"_s, u"L/R/R/R"_s, false},
    };
}

BaseMedia *paneMediaObject(const BaseFunctionPaneContainerSubViewController &subView)
{
    return dynamic_cast<BaseMedia *>(EditPersonSubViews::paneObject(subView, u"mediaObject"_s));
}

EditMediaStandardInfo::EditMediaStandardInfo(int height) : m_height(height) {}

EditMediaStandardInfo::~EditMediaStandardInfo() = default;

QVariant EditMediaStandardInfo::defaultValueForKey(const QString &key) const
{
    // The same height goes into both limits, so only the width can change: a height of 94 gives at
    // least 200 by 94 and at most 94 high.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, m_height);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(m_height);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

BaseMedia *EditMediaStandardInfo::mediaObject() const
{
    return paneMediaObject(*this);
}

QWidget *EditMediaStandardInfo::buildContentView(const QString &)
{
    BaseMedia *media = mediaObject();
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 8, 12, 8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_titleField = new QLineEdit(content);
    m_titleField->setObjectName(u"title"_s);
    form->addRow(MediaEditing::string("_EditMedia_TitleLabel"), m_titleField);
    EditPersonSubViews::bindField(m_titleField, media, u"title"_s);
    // Called after the title row is in place, so the rows of a kind appear below it. The medium
    // passed on can be null.
    addRows(form, media);
    setFirstKeyView(m_titleField);
    setLastKeyView(m_titleField);
    return content;
}

void EditMediaStandardInfo::addRows(QFormLayout *, BaseMedia *) {}
