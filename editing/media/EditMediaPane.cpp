#include "editing/media/EditMediaPane.h"

#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/BaseMedia.h"
#include "model/FunctionPaneDescription.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

EditMediaPane::EditMediaPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), str("mediaObject"))
{
}

EditMediaPane::~EditMediaPane() = default;

BaseMedia *EditMediaPane::mediaObject() const
{
    return dynamic_cast<BaseMedia *>(editedObject());
}

BaseMedia *EditMediaPane::mediaInDescription(const FunctionPaneDescription &description)
{
    return dynamic_cast<BaseMedia *>(ObjectEditorPane::objectInDescription(description, str("mediaObject")));
}

QString EditMediaPane::displayNameWithKey(const FunctionPaneDescription &description, const char *key)
{
    QString name = MediaEditing::string(key);
    if (const BaseMedia *media = mediaInDescription(description); media && !media->title().isEmpty())
        name += str(" ") + media->title();
    return name;
}

ManagedObject *EditMediaPane::objectForNote() const { return mediaObject(); }
ManagedObject *EditMediaPane::objectForSource() const { return mediaObject(); }
ManagedObject *EditMediaPane::objectForChangeDate() const { return mediaObject(); }
ManagedObject *EditMediaPane::objectForLabel() const { return mediaObject(); }
ManagedObject *EditMediaPane::objectForMediaRelations() const { return mediaObject(); }

QList<ObjectEditorPane::SubViewPlace> EditMediaPane::pictureLikePlaces(const QString &standardInfo,
                                                                        const QString &content)
{
    return {
        {standardInfo, str("L;0.4;V")},
        {content, str("R")},
        {str("SharedSubView_MediaRelations"), str("L/R;0.5;H")},
        {str("SharedSubView_Note"), str("L/R/R;0.5;H")},
        {str("SharedSubView_Label"), str("L/R/R")},
        {str("SharedSubView_Source"), str("L/R/R")},
        {str("SharedSubView_ChangeDate"), str("L/R/R/R"), false},
    };
}

BaseMedia *paneMediaObject(const BaseFunctionPaneContainerSubViewController &subView)
{
    return dynamic_cast<BaseMedia *>(EditPersonSubViews::paneObject(subView, str("mediaObject")));
}

EditMediaStandardInfo::EditMediaStandardInfo(int height) : m_height(height) {}

EditMediaStandardInfo::~EditMediaStandardInfo() = default;

QVariant EditMediaStandardInfo::defaultValueForKey(const QString &key) const
{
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
    m_titleField->setObjectName(str("title"));
    form->addRow(MediaEditing::string("_EditMedia_TitleLabel"), m_titleField);
    EditPersonSubViews::bindField(m_titleField, media, str("title"));
    addRows(form, media);
    setFirstKeyView(m_titleField);
    setLastKeyView(m_titleField);
    return content;
}

void EditMediaStandardInfo::addRows(QFormLayout *, BaseMedia *) {}
