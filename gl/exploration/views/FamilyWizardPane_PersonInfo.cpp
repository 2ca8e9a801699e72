/*
 * Edits the person of the selected card and creates relatives for it. setPerson stores the card,
 * then rebinds the fields, rebuilds the label menu and updates the buttons; all of these ask
 * person(), which turns a deleted person into nullptr. Adding starts with addPerson, which shows a
 * popup of the relatives that make sense, and each choice finds or creates a Family, puts the new
 * person in it and ends in finishAdding. Families are the only link between persons here, so even
 * a lone parent or child needs one.
 */
#include "gl/exploration/views/FamilyWizardPane_PersonInfo.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AutoCompletitionComboBox.h"
#include "app/ui/ButtonsOptionsWidget.h"
#include "app/ui/FieldBinding.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/FamilyWizardPane.h"
#include "gl/exploration/views/FamilyWizardPane_PersonList.h"
#include "model/BaseObject.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Label.h"
#include "model/Person.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// The field's binding to the key of the person (nothing bound for nullptr), made once per field.
void bindField(QWidget *field, Person *person, const QString &key)
{
    FieldBinding *binding = FieldBinding::bindingOf(field);
    if (!binding)
        binding = FieldBinding::bind(field, new ValueBinding);
    if (!binding)
        return;
    // Text still being typed belongs to the previous person, so it is committed before the binding
    // moves. Otherwise it could be lost or land on the next person.
    binding->commitEditing();
    if (person)
        binding->valueBinding()->bindToObject(person, key);
    else
        binding->valueBinding()->unbind();
    field->setEnabled(person != nullptr);
}

bool isLive(const ManagedObject *object)
{
    return object && !object->isDeleted();
}

} // namespace

FamilyWizardPane_PersonInfo::FamilyWizardPane_PersonInfo() = default;

// The popup's buttons call back through a plain this pointer, so the popup must not stay open
// after this object is gone.
FamilyWizardPane_PersonInfo::~FamilyWizardPane_PersonInfo()
{
    if (m_addPersonWidget)
        m_addPersonWidget->close();
}

QString FamilyWizardPane_PersonInfo::subViewDisplayName()
{
    return localizedString(u"_FamilyWizardPane_PersonInfoName"_s);
}

QVariant FamilyWizardPane_PersonInfo::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(250, 320));
    // Minimum and maximum height are both 320, which fixes the height, while the width can grow
    // from 250 with practically no limit.
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(QSizeF(std::numeric_limits<float>::max(), 320));
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *FamilyWizardPane_PersonInfo::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 10, 12, 10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    ObjectContext *context = managedObjectContext();

    m_firstNameField = new QLineEdit(content);
    m_firstNameField->setObjectName(u"firstName"_s);
    form->addRow(text("_FamilyWizardPane_PersonInfo_FirstNameLabel"), m_firstNameField);
    m_lastNameComboBox = new AutoCompletitionComboBox(content);
    m_lastNameComboBox->setObjectName(u"lastName"_s);
    m_lastNameComboBox->setName(u"Person"_s, u"lastName"_s, context);
    form->addRow(text("_FamilyWizardPane_PersonInfo_LastNameLabel"), m_lastNameComboBox);

    m_genderPopUpButton = new QComboBox(content);
    m_genderPopUpButton->setObjectName(u"gender"_s);
    m_genderPopUpButton->addItem(QIcon(QPixmap::fromImage(Person::genderIconForGender(false))),
                                 text("_FamilyWizardPane_PersonInfo_Male"), 0);
    m_genderPopUpButton->addItem(QIcon(QPixmap::fromImage(Person::genderIconForGender(true))),
                                 text("_FamilyWizardPane_PersonInfo_Female"), 1);
    form->addRow(text("_FamilyWizardPane_PersonInfo_GenderLabel"), m_genderPopUpButton);
    m_genderBinding = new ValueBinding(this);
    connect(m_genderBinding, &ValueBinding::valueChanged, this, [this] {
        // Anything but a single value, such as no bound person, shows no entry at all (-1). With a
        // single value, isFemale true selects entry 1 and false entry 0.
        m_genderPopUpButton->setCurrentIndex(m_genderBinding->state() == ValueBinding::State::Single
                                                 ? (m_genderBinding->value().toBool() ? 1 : 0)
                                                 : -1);
    });
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex in the
    // handler above doesn't write the gender back.
    connect(m_genderPopUpButton, &QComboBox::activated, this, [this](int index) {
        if (Person *shown = person()) {
            shown->setIsFemale(m_genderPopUpButton->itemData(index).toInt() == 1);
            shown->context()->processPendingChanges();
        }
    });

    // Both place boxes are set up with the place key of Event, while bindFields ties their text to
    // the person's own birthPlace or deathPlace.
    const auto place = [&](QPointer<AutoCompletitionComboBox> &box, const char *name, const char *label) {
        box = new AutoCompletitionComboBox(content);
        box->setObjectName(QString::fromLatin1(name));
        box->setName(u"Event"_s, u"place"_s, context);
        form->addRow(text(label), box);
    };
    place(m_birthPlaceComboBox, "birthPlace", "_FamilyWizardPane_PersonInfo_BirthPlaceLabel");
    place(m_deathPlaceComboBox, "deathPlace", "_FamilyWizardPane_PersonInfo_DeathPlaceLabel");

    m_labelPopUpButton = new QComboBox(content);
    m_labelPopUpButton->setObjectName(u"label"_s);
    form->addRow(text("_FamilyWizardPane_PersonInfo_LabelLabel"), m_labelPopUpButton);
    connect(m_labelPopUpButton, &QComboBox::activated, this, [this](int index) {
        Person *shown = person();
        if (!shown)
            return;
        // An entry without an object stores an empty value, which takes the label off the person.
        // The menu is rebuilt afterwards so that it reflects the stored state.
        KeyValueCoding *label = KeyValueCoding::fromVariant(m_labelPopUpButton->itemData(index));
        BaseObject::setStoredValue(shown, u"label"_s, label ? KeyValueCoding::toVariant(label) : QVariant());
        shown->context()->processPendingChanges();
        refreshPopUpLabelsButton();
    });

    QWidget::setTabOrder(m_firstNameField, m_lastNameComboBox);
    QWidget::setTabOrder(m_lastNameComboBox, m_genderPopUpButton);
    QWidget::setTabOrder(m_genderPopUpButton, m_birthPlaceComboBox);
    QWidget::setTabOrder(m_birthPlaceComboBox, m_deathPlaceComboBox);
    QWidget::setTabOrder(m_deathPlaceComboBox, m_labelPopUpButton);
    setFirstKeyView(m_firstNameField);
    setLastKeyView(m_labelPopUpButton);
    // A card may have been set before the fields existed, when bindFields returned early. This
    // call binds them now, or disables them if there is no person.
    bindFields();
    return content;
}

void FamilyWizardPane_PersonInfo::populateBottomButtonBar()
{
    auto *add = new ButtonBarButton(
        Images::imageNamed(u"AddButton.png"_s), localizedString(u"_FamilyWizardPane_AddButtonToolTip"_s),
        [this] { addPerson(); }, 20);
    add->setObjectName(u"addButton"_s);
    bottomButtonBar()->addView(add, true, false);
    m_addButton = add;
    auto *edit = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s), localizedString(u"_FamilyWizardPane_EditButtonToolTip"_s),
        [this] { editPerson(); }, 20);
    edit->setObjectName(u"editButton"_s);
    bottomButtonBar()->addView(edit, true, true);
    m_editButton = edit;
    // The buttons may be created after a card was set, so their state is worked out here as well
    // as in setPerson.
    updateButtons();
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
}

void FamilyWizardPane_PersonInfo::setPerson(ExplorationViewPerson *card)
{
    // Shares ownership of the card, which keeps it valid even if the exploration view drops it.
    // The card must itself be held by a shared_ptr, or shared_from_this throws. It has to be
    // stored first, because the calls below read it through person().
    m_personCard = card ? card->shared_from_this() : nullptr;
    bindFields();
    refreshPopUpLabelsButton();
    updateButtons();
}

// Checked anew on every call, since the person can be deleted while its card is still held here.
// Callers fetch the pointer once and test it before use.
Person *FamilyWizardPane_PersonInfo::person() const
{
    Person *shown = m_personCard ? m_personCard->person() : nullptr;
    return isLive(shown) ? shown : nullptr;
}

void FamilyWizardPane_PersonInfo::bindFields()
{
    if (!m_firstNameField)
        return;
    Person *shown = person();
    bindField(m_firstNameField, shown, u"firstName"_s);
    // The text lives in the combo box's line edit, so that is what gets bound. bindField enables
    // or disables only the line edit, hence the separate call for the box around it.
    bindField(m_lastNameComboBox->lineEdit(), shown, u"lastName"_s);
    m_lastNameComboBox->setEnabled(shown != nullptr);
    bindField(m_birthPlaceComboBox->lineEdit(), shown, u"birthPlace"_s);
    m_birthPlaceComboBox->setEnabled(shown != nullptr);
    bindField(m_deathPlaceComboBox->lineEdit(), shown, u"deathPlace"_s);
    m_deathPlaceComboBox->setEnabled(shown != nullptr);
    if (shown)
        m_genderBinding->bindToObject(shown, u"isFemale"_s);
    else
        m_genderBinding->unbind();
    m_genderPopUpButton->setEnabled(shown != nullptr);
    // Emitted by hand so that the handler sets the gender pop-up again, whatever bindToObject or
    // unbind signalled themselves.
    Q_EMIT m_genderBinding->valueChanged();
}

void FamilyWizardPane_PersonInfo::updateButtons()
{
    const bool shown = person() != nullptr;
    if (m_addButton)
        m_addButton->setEnabled(shown);
    if (m_editButton)
        m_editButton->setEnabled(shown);
}

void FamilyWizardPane_PersonInfo::refreshPopUpLabelsButton()
{
    if (!m_labelPopUpButton)
        return;
    m_labelPopUpButton->clear();
    Person *shown = person();
    m_labelPopUpButton->setEnabled(shown != nullptr);
    if (!shown)
        return;
    // The menu gets an empty action, because a choice is handled by the activated connection made
    // in buildContentView.
    const MenuData menu =
        Label::labelMenuWithManagedObjectContextAndBaseObjects(*shown->context(), {shown}, MenuAction());
    ManagedObject *current = shown->objectForKey(u"label"_s);
    int selected = 0;
    for (const MenuItemData &item : menu.items) {
        if (item.isSeparator) {
            m_labelPopUpButton->insertSeparator(m_labelPopUpButton->count());
            continue;
        }
        m_labelPopUpButton->addItem(QIcon(QPixmap::fromImage(item.image)), item.title,
                                    item.representedObject ? KeyValueCoding::toVariant(item.representedObject)
                                                           : QVariant());
        // Separators take up an index in the combo box too, so the position is read from the count
        // after adding and not from a loop counter. With an entry, a separator and then the
        // matching label, the label is at index 2. If nothing matches, the first entry stays
        // selected.
        if (item.representedObject && item.representedObject == current)
            selected = m_labelPopUpButton->count() - 1;
    }
    m_labelPopUpButton->setCurrentIndex(selected > 0 ? selected : 0);
}

// Appends an editing pane to the path and hands it the person through the "personObject"
// attribute. It does nothing when the pane isn't in a path container.
void FamilyWizardPane_PersonInfo::editPerson()
{
    Person *shown = person();
    BaseFunctionPaneController *pane = functionPane();
    if (!shown || !pane || !pane->pathPaneContainerController())
        return;
    auto description = FunctionPaneDescription::create(u"EditPersonPane"_s, managedObjectContext());
    description->localFunctionPaneAttributes().insert(u"personObject"_s, KeyValueCoding::toVariant(shown));
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void FamilyWizardPane_PersonInfo::addPerson()
{
    Person *shown = person();
    if (!shown)
        return;
    // The parents decide which buttons appear. Without parents there are five: father, mother,
    // partner, son and daughter. With only a father there are six: mother, partner, son, daughter,
    // brother and sister. Siblings need a parent, since they are joined through the parents'
    // family.
    const bool hasFather = shown->hasFather();
    const bool hasMother = shown->hasMother();
    // A popup left from an earlier click is closed before the new one replaces and destroys it.
    if (m_addPersonWidget)
        m_addPersonWidget->close();
    m_addPersonWidget = std::make_unique<ButtonsOptionsWidget>();
    const auto button = [this](const char *title, const char *image,
                               void (FamilyWizardPane_PersonInfo::*action)()) {
        QPushButton *added =
            m_addPersonWidget->addButtonWithTitle(text(title), Images::imageNamed(QString::fromLatin1(image)),
                                                  [this, action] { (this->*action)(); });
        added->setObjectName(QString::fromLatin1(title));
    };
    if (!hasFather)
        button("_FamilyWizardPane_AddFatherButton", "FamilyWizardPane_AddFatherButton.png",
               &FamilyWizardPane_PersonInfo::addFather);
    if (!hasMother)
        button("_FamilyWizardPane_AddMotherButton", "FamilyWizardPane_AddMotherButton.png",
               &FamilyWizardPane_PersonInfo::addMother);
    button("_FamilyWizardPane_AddPartnerButton", "FamilyWizardPane_AddPartnerButton.png",
           &FamilyWizardPane_PersonInfo::addPartner);
    button("_FamilyWizardPane_AddSonButton", "FamilyWizardPane_AddChildButton.png",
           &FamilyWizardPane_PersonInfo::addSon);
    button("_FamilyWizardPane_AddDaughterButton", "FamilyWizardPane_AddChildButton.png",
           &FamilyWizardPane_PersonInfo::addDaughter);
    if (hasFather || hasMother) {
        button("_FamilyWizardPane_AddBrotherButton", "FamilyWizardPane_AddBrotherButton.png",
               &FamilyWizardPane_PersonInfo::addBrother);
        button("_FamilyWizardPane_AddSisterButton", "FamilyWizardPane_AddSisterButton.png",
               &FamilyWizardPane_PersonInfo::addSister);
    }
    m_addPersonWidget->showAtCursorPosition();
}

// Gives the new person the last name of the shown one, whatever the relation; the user can change
// it in the fields afterwards. Returns nullptr when the person couldn't be created.
Person *FamilyWizardPane_PersonInfo::newPersonWithLastNameOf(const Person *shown)
{
    Person *created = ContextOperations::createNewPerson(*shown->context());
    if (created)
        created->setLastName(shown->lastName());
    return created;
}

void FamilyWizardPane_PersonInfo::finishAdding(Person *added)
{
    // This runs inside the callback of one of the popup's buttons, so the popup is only closed
    // here and the object is kept. Destroying it would pull the button away from under its own
    // click.
    if (m_addPersonWidget)
        m_addPersonWidget->close();
    if (!added)
        return;
    if (auto *pane = dynamic_cast<FamilyWizardPane *>(functionPane()))
        if (FamilyWizardPane_PersonList *list = pane->personList())
            list->setSelectedObject(added);
    // Puts the cursor in the first name field so the user can type at once. The window is
    // activated first because the popup may have held the focus.
    if (m_firstNameField) {
        m_firstNameField->window()->activateWindow();
        m_firstNameField->setFocus(Qt::OtherFocusReason);
    }
}

void FamilyWizardPane_PersonInfo::addFather()
{
    Person *shown = person();
    if (!shown)
        return;
    const QList<Family *> families = shown->familiesWithPersonAsChild();
    // Checked again although the button is offered only without a father, since the data can
    // change while the popup is open. One family with a man is enough to stop.
    for (const Family *family : families)
        if (family->man())
            return;
    // Uses the first family in which the person is a child, so a father joins a mother who is
    // already there. Only a person without such a family gets a new one, with the person as its
    // child.
    Family *family = families.isEmpty() ? nullptr : families.front();
    ObjectContext &context = *shown->context();
    if (!family) {
        family = ContextOperations::createNewFamily(context);
        if (!family)
            return;
        family->addChildToFamily(shown);
    }
    // The father keeps the data model's gender of a new person.
    Person *father = newPersonWithLastNameOf(shown);
    if (father)
        family->setMan(father);
    finishAdding(father);
}

void FamilyWizardPane_PersonInfo::addMother()
{
    Person *shown = person();
    if (!shown)
        return;
    const QList<Family *> families = shown->familiesWithPersonAsChild();
    for (const Family *family : families)
        if (family->woman())
            return;
    Family *family = families.isEmpty() ? nullptr : families.front();
    ObjectContext &context = *shown->context();
    // Remembered because family is no longer null further down, and only a new family still needs
    // the shown person as its child. In an existing one the person is a child already.
    const bool created = !family;
    if (created) {
        family = ContextOperations::createNewFamily(context);
        if (!family)
            return;
    }
    Person *mother = newPersonWithLastNameOf(shown);
    if (mother) {
        // Set explicitly, as the father's case relies on the default gender and a mother can't.
        mother->setIsFemale(true);
        family->setWoman(mother);
    }
    if (created)
        family->addChildToFamily(shown);
    finishAdding(mother);
}

// Puts the partner into a family where the shown person is a parent and the other place is free,
// or into a new family if there is none. A person can therefore have several partners, each in a
// family of their own.
void FamilyWizardPane_PersonInfo::addPartner()
{
    Person *shown = person();
    if (!shown)
        return;
    Person *partner = newPersonWithLastNameOf(shown);
    if (!partner)
        return;
    const bool woman = shown->isFemale();
    Family *family = nullptr;
    for (Family *candidate : shown->familiesWithPersonAsParent()) {
        // Looks for the free place opposite the shown person: the man's for a woman, the woman's
        // for a man. If a man has two families and only the second lacks a woman, the partner goes
        // into the second.
        if (woman ? !candidate->man() : !candidate->woman()) {
            family = candidate;
            break;
        }
    }
    if (!family)
        family = ContextOperations::createNewFamily(*shown->context());
    if (!family)
        return;
    // Both places are set in either branch. For a new family this links the shown person, and for
    // a found one it sets the same parent again.
    if (!woman) {
        partner->setIsFemale(true);
        family->setWoman(partner);
        family->setMan(shown);
    } else {
        // The partner of a woman keeps the data model's gender of a new person.
        family->setMan(partner);
        family->setWoman(shown);
    }
    finishAdding(partner);
}

void FamilyWizardPane_PersonInfo::addChildIsFemale(bool female)
{
    Person *shown = person();
    if (!shown)
        return;
    const QList<Family *> families = shown->familiesWithPersonAsParent();
    // The child joins the first family where the shown person is a parent, including a partner
    // already in it; later families aren't considered. Without one, a new family is made with the
    // shown person as its only parent.
    Family *family = families.isEmpty() ? nullptr : families.front();
    if (!family) {
        family = ContextOperations::createNewFamily(*shown->context());
        if (!family)
            return;
        if (shown->isFemale())
            family->setWoman(shown);
        else
            family->setMan(shown);
    }
    Person *child = newPersonWithLastNameOf(shown);
    if (!child)
        return;
    // Written for sons and daughters alike, so the result doesn't depend on the default gender of
    // a new person.
    child->setIsFemale(female);
    family->addChildToFamily(child);
    finishAdding(child);
}

void FamilyWizardPane_PersonInfo::addSibling(bool female)
{
    Person *shown = person();
    if (!shown)
        return;
    const QList<Family *> families = shown->familiesWithPersonAsChild();
    Family *family = families.isEmpty() ? nullptr : families.front();
    // The popup offers siblings only when a parent is known, but the family is looked up again at
    // this point. If there is none, a family without parents holds the shown person and the
    // sibling together as its children.
    if (!family) {
        family = ContextOperations::createNewFamily(*shown->context());
        if (!family)
            return;
        family->addChildToFamily(shown);
    }
    // A sister carries the family's last name as a brother does; a brother keeps the data model's
    // gender of a new person.
    Person *sibling = newPersonWithLastNameOf(shown);
    if (!sibling)
        return;
    if (female)
        sibling->setIsFemale(true);
    family->addChildToFamily(sibling);
    finishAdding(sibling);
}
