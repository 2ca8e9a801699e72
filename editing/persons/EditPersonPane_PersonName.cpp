/*
 * Builds the form for a person's main name and gender and binds each control to the matching
 * property of the person. One loop over a fixed table of keys creates the fields, so the order of
 * that table sets the layout, the focus order and the contents of m_fields together. The last name
 * gets a combo box with completion, the others plain line edits. Without a person the form is
 * still built, with its name rows disabled.
 */
#include "editing/persons/EditPersonPane_PersonName.h"

#include "app/ui/AutoCompletitionComboBox.h"
#include "app/ui/FieldBinding.h"
#include "editing/PopUpBinding.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/Person.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/foundation/LocalizedString.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// The name fields in their order of focus, with their label keys.
constexpr std::pair<const char *, const char *> nameFields[] = {
    {"namePrefix", "_EditPersonPane_PersonName_PrefixLabel"},
    {"firstName", "_EditPersonPane_PersonName_FirstNameLabel"},
    {"nameMiddle", "_EditPersonPane_PersonName_MiddleNameLabel"},
    {"lastName", "_EditPersonPane_PersonName_LastNameLabel"},
    {"nameSuffix", "_EditPersonPane_PersonName_SuffixLabel"},
};

} // namespace

EditPersonPane_PersonName::EditPersonPane_PersonName() = default;
EditPersonPane_PersonName::~EditPersonPane_PersonName() = default;

QString EditPersonPane_PersonName::subViewDisplayName()
{
    return localizedString(u"_EditPersonPane_PersonNameSubViewName"_s);
}

QVariant EditPersonPane_PersonName::defaultValueForKey(const QString &key) const
{
    // The minimum and maximum height are both 200, so the view keeps its height and can only grow
    // in width from 250 up.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(250, 200);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(200);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Knows the name keys alone and returns null for others, such as "gender". Before the content is
// built it finds nothing.
QLineEdit *EditPersonPane_PersonName::fieldForKey(const QString &key) const
{
    for (const auto &[name, field] : m_fields) {
        if (name == key)
            return field;
    }
    return nullptr;
}

QWidget *EditPersonPane_PersonName::buildContentView(const QString &)
{
    Person *person = EditPersonSubViews::panePerson(*this);
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 8, 12, 8);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QWidget *previous = nullptr;
    for (const auto &[key, label] : nameFields) {
        QLineEdit *field = nullptr;
        QWidget *row = nullptr;
        // Compared as strings, because == on two char pointers would compare addresses.
        if (QLatin1String(key) == QLatin1String("lastName")) {
            m_lastNameComboBox = new AutoCompletitionComboBox(content);
            m_lastNameComboBox->setObjectName(u"lastName"_s);
            if (person)
                m_lastNameComboBox->setName(u"Person"_s, u"lastName"_s, managedObjectContext());
            // Field and row differ only here: the inner line edit is bound to the person, while
            // the whole combo box goes into the layout, the focus order and the enabling below.
            field = m_lastNameComboBox->lineEdit();
            row = m_lastNameComboBox;
        } else {
            field = new QLineEdit(content);
            field->setObjectName(QString::fromLatin1(key));
            row = field;
        }
        m_fields.append({QString::fromLatin1(key), field});
        form->addRow(localizedString(QString::fromLatin1(label)), row);
        EditPersonSubViews::bindField(field, person, QString::fromLatin1(key));
        row->setEnabled(person != nullptr);
        // Tab order is set pair by pair, each row after the one before. The first row has none
        // before it and becomes the entry point instead.
        if (previous)
            QWidget::setTabOrder(previous, row);
        else
            setFirstKeyView(row);
        previous = row;
    }
    m_genderPopUpButton = new QComboBox(content);
    m_genderPopUpButton->setObjectName(u"gender"_s);
    // Each item carries the value of isFemale as its data: false for the first and true for the
    // second.
    m_genderPopUpButton->addItem(QIcon(QPixmap::fromImage(Person::genderIconForGender(false))),
                                 localizedString(u"_EditPersonPane_PersonName_Male"_s), false);
    m_genderPopUpButton->addItem(QIcon(QPixmap::fromImage(Person::genderIconForGender(true))),
                                 localizedString(u"_EditPersonPane_PersonName_Female"_s), true);
    form->addRow(localizedString(u"_EditPersonPane_PersonName_GenderLabel"_s), m_genderPopUpButton);
    // previous is the suffix field here, as the loop ran at least once, so gender comes last in
    // the focus order.
    QWidget::setTabOrder(previous, m_genderPopUpButton);
    setLastKeyView(m_genderPopUpButton);
    // Bound after both items are in place, so the person's value has an entry to match.
    PopUpBinding::bind(m_genderPopUpButton, person, u"isFemale"_s);
    return content;
}
