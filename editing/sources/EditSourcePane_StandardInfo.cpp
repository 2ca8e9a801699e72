/*
 * Builds a form with one labelled line edit for each entry of the fields table and binds it to the
 * source's key of that name. Row order, tab order, label, object name and bound key all come from
 * that table, so a further field takes just one more entry. The form's height is fixed, though,
 * and a further row has to fit into it.
 */
#include "editing/sources/EditSourcePane_StandardInfo.h"

#include "editing/persons/EditPersonSubViews.h"
#include "editing/sources/EditSourcePane.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"

#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// The fields in their order: the source's key and the label's text key.
constexpr std::pair<const char *, const char *> fields[] = {
    {"title", "_EditSourcePane_TitleLabel"},
    {"abbreviation", "_EditSourcePane_AbbreviationLabel"},
    {"author", "_EditSourcePane_AuthorLabel"},
    {"agency", "_EditSourcePane_AgencyLabel"},
    {"publication", "_EditSourcePane_PublicationLabel"},
    {"date", "_EditSourcePane_DateLabel"},
    {"place", "_EditSourcePane_PlaceLabel"},
    {"referenceNumber", "_EditSourcePane_ReferenceNumberLabel"},
    {"referenceType", "_EditSourcePane_ReferenceTypeLabel"},
};

} // namespace

EditSourcePane_StandardInfo::EditSourcePane_StandardInfo() = default;
EditSourcePane_StandardInfo::~EditSourcePane_StandardInfo() = default;

QString EditSourcePane_StandardInfo::subViewDisplayName()
{
    return localizedString(u"_EditSourcePane_StandardInfoSubViewName"_s);
}

QVariant EditSourcePane_StandardInfo::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 290);
    // Together with the minimum of 200 by 290 this pins the height to 290, while the width can
    // grow from 200 without limit.
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(290);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

Source *EditSourcePane_StandardInfo::sourceObject() const
{
    return EditSourcePane::sourceOfPane(functionPane());
}

QLineEdit *EditSourcePane_StandardInfo::fieldForKey(const QString &key) const
{
    // This finds a field by the object name that buildContentView() gives it, the source key.
    // Before the content exists there is nothing to search.
    return contentView() ? contentView()->findChild<QLineEdit *>(key) : nullptr;
}

QWidget *EditSourcePane_StandardInfo::buildContentView(const QString &)
{
    Source *source = sourceObject();
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 8, 12, 8);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QLineEdit *previous = nullptr;
    for (const auto &[key, labelKey] : fields) {
        auto *field = new QLineEdit(content);
        field->setObjectName(QString::fromLatin1(key));
        form->addRow(localizedString(QString::fromLatin1(labelKey)), field);
        EditPersonSubViews::bindField(field, source, QString::fromLatin1(key));
        // Each field is chained to the one before it, so Tab goes from title to abbreviation to
        // author and onwards. The first has no predecessor and becomes the first key view instead.
        if (previous)
            QWidget::setTabOrder(previous, field);
        else
            setFirstKeyView(field);
        previous = field;
    }
    // The table is not empty, so previous now holds its last field, the reference type.
    setLastKeyView(previous);
    return content;
}
