/*
 * Builds a small form in code, registers it under a nib name and turns what is typed into a new
 * Person. The constructor registers the builder, nibDidLoad looks the widgets up by object name
 * and connects the button, and commit reads the fields, creates the person and closes the sheet.
 * The object names in buildNib and in the outlet calls must match, since nothing else links the
 * two.
 */
#include "gl/exploration/views/FamilyWizardPane_StartSheet.h"

#include "auxiliary/NibRegistry.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString nib = QStringLiteral("FamilyWizardPane_StartSheet.nib");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

QWidget *buildNib(QObject *)
{
    // The holder has no layout; it only carries the two separate parts, contentView and
    // bottomBarContentView, which are sized on their own.
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    auto *form = new QFormLayout(content);
    form->setContentsMargins(20, 16, 20, 16);
    auto *explanation = new QLabel(text("_FamilyWizardPane_StartSheet_Explanation"), content);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    form->addRow(explanation);
    auto *first = new QLineEdit(content);
    first->setObjectName(QStringLiteral("createStartPersonFirstNameTextField"));
    form->addRow(text("_FamilyWizardPane_StartSheet_FirstNameLabel"), first);
    auto *last = new QLineEdit(content);
    last->setObjectName(QStringLiteral("createStartPersonLastNameTextField"));
    form->addRow(text("_FamilyWizardPane_StartSheet_LastNameLabel"), last);
    auto *gender = new QComboBox(content);
    gender->setObjectName(QStringLiteral("createStartPersonGenderPopUp"));
    // The item data carries the gender, and nibDidLoad and commit compare it with 1, so the order
    // and wording of the items can change freely. The first item added becomes the initial choice.
    gender->addItem(text("_FamilyWizardPane_StartSheet_Man"), 0);
    gender->addItem(text("_FamilyWizardPane_StartSheet_Woman"), 1);
    form->addRow(text("_FamilyWizardPane_StartSheet_GenderLabel"), gender);
    content->resize(420, 170);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->addStretch(1);
    auto *create = new QPushButton(text("_FamilyWizardPane_StartSheet_CreateButton"), bar);
    create->setObjectName(QStringLiteral("commitButton"));
    create->setDefault(true);
    row->addWidget(create);
    bar->resize(420, 44);
    return holder;
}

} // namespace

FamilyWizardPane_StartSheet::FamilyWizardPane_StartSheet(FamilyWizardPane *familyWizardPane)
    : m_familyWizardPane(familyWizardPane)
{
    // This runs for every sheet constructed, so a builder already registered under the name is
    // left in place.
    NibRegistry::registerNibIfAbsent(nib, buildNib);
}

QString FamilyWizardPane_StartSheet::titleForHeader() const
{
    return text("_FamilyWizardPane_StartSheet_HeaderTitle");
}

void FamilyWizardPane_StartSheet::nibDidLoad()
{
    m_firstName = outlet<QLineEdit>(QStringLiteral("createStartPersonFirstNameTextField"));
    m_lastName = outlet<QLineEdit>(QStringLiteral("createStartPersonLastNameTextField"));
    m_gender = outlet<QComboBox>(QStringLiteral("createStartPersonGenderPopUp"));
    if (m_gender) {
        for (int i = 0; i < m_gender->count(); ++i) {
            const bool female = m_gender->itemData(i).toInt() == 1;
            m_gender->setItemIcon(i, QIcon(QPixmap::fromImage(Person::genderIconForGender(female))));
        }
    }
    if (auto *button = outlet<QPushButton>(QStringLiteral("commitButton")))
        connect(button, &QPushButton::clicked, this, [this] { commit(); });
}

void FamilyWizardPane_StartSheet::commit()
{
    // The pane is held by a guarded pointer: if it has gone, or has no description, the context is
    // null and the sheet closes without creating anyone.
    ObjectContext *context = m_familyWizardPane && m_familyWizardPane->functionPaneDescription()
                                 ? m_familyWizardPane->functionPaneDescription()->managedObjectContext()
                                 : nullptr;
    if (context) {
        if (Person *person = ContextOperations::createNewPerson(*context)) {
            // Empty names are accepted, and a missing field counts as empty. A missing pop-up, or
            // one without a current item, gives a person who is not female, because an invalid
            // QVariant converts to 0.
            person->setFirstName(m_firstName ? m_firstName->text() : QString());
            person->setLastName(m_lastName ? m_lastName->text() : QString());
            person->setIsFemale(m_gender && m_gender->currentData().toInt() == 1);
            // Processed before closing, so the new person is no longer a pending change when the
            // sheet goes.
            context->processPendingChanges();
        }
    }
    close();
}
