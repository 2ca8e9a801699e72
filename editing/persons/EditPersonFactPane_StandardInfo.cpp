/*
 * Builds the small form for a person fact's type and value. The fact is fetched from the pane
 * under personFactObject, the type menu is filled from PersonFact::factMenu, and both widgets are
 * then bound to the fact's "type" and "value" keys.
 */
#include "editing/persons/EditPersonFactPane_StandardInfo.h"

#include "app/ui/FieldBinding.h"
#include "editing/PopUpBinding.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/PersonFact.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/foundation/LocalizedString.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditPersonFactPane_StandardInfo::EditPersonFactPane_StandardInfo() = default;
EditPersonFactPane_StandardInfo::~EditPersonFactPane_StandardInfo() = default;

QString EditPersonFactPane_StandardInfo::subViewDisplayName()
{
    return localizedString(u"_EditPersonFactPane_StandardInfoSubViewName"_s);
}

// The same 96 in both sizes fixes the height, while the width starts at 300 and is free to grow. A
// taller form needs both numbers changed together.
QVariant EditPersonFactPane_StandardInfo::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(300, 96);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(96);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Null when the pane has no object under the key or one of another class.
PersonFact *EditPersonFactPane_StandardInfo::personFactObject() const
{
    return dynamic_cast<PersonFact *>(EditPersonSubViews::paneObject(*this, u"personFactObject"_s));
}

QWidget *EditPersonFactPane_StandardInfo::buildContentView(const QString &)
{
    PersonFact *fact = personFactObject();
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 8, 12, 8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_factTypePopupButton = new QComboBox(content);
    m_factTypePopupButton->setObjectName(u"type"_s);
    // The entries go in before the pop-up is bound, so the binding finds a filled menu. Each tag
    // is kept as user data, independent of the translated title.
    for (const MenuItemData &item : PersonFact::factMenu())
        m_factTypePopupButton->addItem(QIcon(QPixmap::fromImage(item.image)), item.title, item.tag);
    form->addRow(localizedString(u"_EditPersonFactPane_TypeLabel"_s), m_factTypePopupButton);
    PopUpBinding::bind(m_factTypePopupButton, fact, u"type"_s);
    m_valueField = new QLineEdit(content);
    m_valueField->setObjectName(u"value"_s);
    form->addRow(localizedString(u"_EditPersonFactPane_ValueLabel"_s), m_valueField);
    EditPersonSubViews::bindField(m_valueField, fact, u"value"_s);
    // Tab order and key views describe the same path, from the type to the value; a field added to
    // the form belongs in both.
    QWidget::setTabOrder(m_factTypePopupButton, m_valueField);
    setFirstKeyView(m_factTypePopupButton);
    setLastKeyView(m_valueField);
    return content;
}
