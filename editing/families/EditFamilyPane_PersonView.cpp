/*
 * Edits one partner of a family: whoever fills the slot that familyPersonKey() names. The methods
 * look the person up through the family when they need it, and the text fields are bound along the
 * same path, so the view survives a change of person. buildContentView puts a form and a text for
 * the empty slot on two pages and observes the family; a change switches the page at once and
 * refreshes menus and picture in a later turn of the event loop. Commands alter the family through
 * FamilyEditorActions, and other editors are opened through the path container. Two small
 * subclasses supply the titles, texts and frames for the man and the woman.
 */
#include "editing/families/EditFamilyPane_PersonView.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AutoCompletitionComboBox.h"
#include "app/ui/PersonSelectionWidget.h"
#include "editing/EditingMenus.h"
#include "editing/families/FamilyEditorActions.h"
#include "editing/media/AddMediaController.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonURIs.h"
#include "model/BaseMedia.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The form's fields: the person's key, the label key, whether it completes from the document.
struct FieldSpec {
    // Serves four purposes: object name of the row, last part of the binding path, search key for
    // fieldForKey and, for the last name, the choice of the completed attribute.
    const char *key;
    const char *label;
    // An entity name here gives the row a completing combo box in place of a plain line edit. The
    // pointer is dereferenced without a null test, so it must never be null.
    const char *completionEntity;
};
// The order of the entries is the order of the rows and also of the tab chain, and the first entry
// is the field that addPerson puts the focus on.
constexpr FieldSpec fieldSpecs[] = {
    {"firstName", "_EditFamilyPane_PersonView_FirstNameLabel", ""},
    {"lastName", "_EditFamilyPane_PersonView_LastNameLabel", "Person"},
    {"birthDate", "_EditFamilyPane_PersonView_BirthDateLabel", ""},
    {"birthPlace", "_EditFamilyPane_PersonView_BirthPlaceLabel", "Event"},
    {"deathDate", "_EditFamilyPane_PersonView_DeathDateLabel", ""},
    {"deathPlace", "_EditFamilyPane_PersonView_DeathPlaceLabel", "Event"},
};

QIcon iconNamed(const char *name)
{
    return QIcon(QPixmap::fromImage(Images::imageNamed(QString::fromLatin1(name), QSize(16, 16))));
}

// Titles contain names of persons and families, and Qt menus read an ampersand as the mark of a
// shortcut letter, hence the escaping. A null image leaves the item without an icon.
QAction *addItem(QMenu *menu, const QString &title, const QImage &image)
{
    QAction *item = menu->addAction(EditingMenus::escapedMenuTitle(title));
    if (!image.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    return item;
}

} // namespace

EditFamilyPane_PersonView::EditFamilyPane_PersonView() = default;
EditFamilyPane_PersonView::~EditFamilyPane_PersonView() = default;

QVariant EditFamilyPane_PersonView::defaultValueForKey(const QString &key) const
{
    // Both limits carry the same height of 284, so only the width can change, from 280 upwards.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(280, 284);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(284);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// The title follows the person's gender, not the slot: a woman in the man's slot gets the woman's
// title, and anyone not marked as female gets the man's. An empty slot falls back to the title of
// the base class.
QString EditFamilyPane_PersonView::displayName() const
{
    const Person *person = personObject();
    if (!person)
        return BaseFunctionPaneContainerSubViewController::displayName();
    return person->isFemale() ? EditFamilyPane_WomanPersonView::subViewDisplayName()
                              : EditFamilyPane_ManPersonView::subViewDisplayName();
}

Family *EditFamilyPane_PersonView::familyObject() const
{
    return dynamic_cast<Family *>(EditPersonSubViews::paneObject(*this, u"familyObject"_s));
}

// Resolved on each call, so the answer changes when the slot is refilled or emptied. Do not keep
// the pointer across a change to the family.
Person *EditFamilyPane_PersonView::personObject() const
{
    return FamilyEditorActions::partner(familyObject(), familyPersonKey());
}

// Null for an unknown key, and also before buildContentView has filled the list.
QLineEdit *EditFamilyPane_PersonView::fieldForKey(const QString &key) const
{
    for (const auto &[name, field] : m_fields) {
        if (name == key)
            return field;
    }
    return nullptr;
}

QWidget *EditFamilyPane_PersonView::buildContentView(const QString &)
{
    // The bindings and observers made below stay with this family; only the person in its slot may
    // change afterwards.
    Family *family = familyObject();
    const QString slot = familyPersonKey();
    // updateTabView picks the pages by number, so the form has to be added first (0) and the text
    // for the empty slot second (1).
    m_noPersonTabView = new QStackedWidget;

    auto *form = new QWidget;
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(10, 8, 10, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);

    auto *pictureColumn = new QVBoxLayout;
    m_personPictureButton = new QToolButton(form);
    m_personPictureButton->setObjectName(u"personPicture"_s);
    m_personPictureButton->setIconSize(QSize(80, 80));
    m_personPictureButton->setFixedSize(88, 88);
    m_personPictureButton->setAutoRaise(true);
    connect(m_personPictureButton, &QToolButton::clicked, this,
            &EditFamilyPane_PersonView::personPictureClicked);
    pictureColumn->addWidget(m_personPictureButton, 0, Qt::AlignHCenter);
    m_personPictureCountLabel = new QLabel(form);
    m_personPictureCountLabel->setTextFormat(Qt::PlainText);
    m_personPictureCountLabel->setAlignment(Qt::AlignHCenter);
    m_personPictureCountLabel->setStyleSheet(u"color: gray; font-size: 10px;"_s);
    pictureColumn->addWidget(m_personPictureCountLabel);
    pictureColumn->addStretch();
    grid->addLayout(pictureColumn, 0, 0);

    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->setVerticalSpacing(4);
    QWidget *previous = nullptr;
    for (const FieldSpec &spec : fieldSpecs) {
        QWidget *row = nullptr;
        QLineEdit *field = nullptr;
        // For a combo box the row and the field differ: the box goes into the layout and the tab
        // chain, while its inner line edit is bound and recorded in m_fields.
        if (*spec.completionEntity) {
            auto *box = new AutoCompletitionComboBox(form);
            // Completion needs an attribute name that can differ from the field's key: lastName
            // completes from "lastName", but birthPlace and deathPlace both complete from "place"
            // of the Event entity. Without a family the box stays a plain input.
            if (family)
                box->setName(QString::fromLatin1(spec.completionEntity),
                             QLatin1String(spec.key) == QLatin1String("lastName") ? u"lastName"_s
                                                                                  : u"place"_s,
                             managedObjectContext());
            field = box->lineEdit();
            row = box;
        } else {
            field = new QLineEdit(form);
            row = field;
        }
        row->setObjectName(QString::fromLatin1(spec.key));
        // Bound along the slot, so the form follows whoever fills it.
        EditPersonSubViews::bindField(field, family, slot + u"."_s + QString::fromLatin1(spec.key));
        fields->addRow(localizedString(QString::fromLatin1(spec.label)), row);
        m_fields.append({QString::fromLatin1(spec.key), field});
        // The first row opens the key view chain and each later one is linked behind its
        // predecessor, so previous ends up as the last row.
        if (previous)
            QWidget::setTabOrder(previous, row);
        else
            setFirstKeyView(row);
        previous = row;
    }
    grid->addLayout(fields, 0, 1);

    auto *popUps = new QHBoxLayout;
    m_partnerPopUp = new QPushButton(form);
    m_partnerPopUp->setObjectName(u"partnerPopUp"_s);
    m_parentsPopUp = new QPushButton(form);
    m_parentsPopUp->setObjectName(u"parentsPopUp"_s);
    popUps->addWidget(m_partnerPopUp);
    popUps->addWidget(m_parentsPopUp);
    grid->addLayout(popUps, 1, 0, 1, 2);
    // Row 2 is empty and takes up the spare height, which keeps the form and the pop-ups together
    // at the top.
    grid->setRowStretch(2, 1);
    // The chain goes on from the last field through both pop-ups. previous is not null here
    // because the field table has entries, and setTabOrder needs widgets of one window, which the
    // common parent form ensures.
    QWidget::setTabOrder(previous, m_partnerPopUp);
    QWidget::setTabOrder(m_partnerPopUp, m_parentsPopUp);
    setLastKeyView(m_parentsPopUp);
    m_noPersonTabView->addWidget(form);

    m_noPersonLabel = new QLabel(noPersonText());
    m_noPersonLabel->setObjectName(u"noPersonText"_s);
    m_noPersonLabel->setTextFormat(Qt::PlainText);
    m_noPersonLabel->setWordWrap(true);
    m_noPersonLabel->setAlignment(Qt::AlignCenter);
    m_noPersonLabel->setMargin(20);
    m_noPersonLabel->setStyleSheet(u"color: gray;"_s);
    m_noPersonTabView->addWidget(m_noPersonLabel);

    // Both slots are watched whichever one this view shows, because the partner menu names the
    // person in the other slot. The remaining three observers follow the person in this slot to
    // the parents, the partners and the media.
    if (family) {
        const auto changed = [this] { scheduleUpdates(); };
        m_observers[0].observe(family, u"man"_s, changed);
        m_observers[1].observe(family, u"woman"_s, changed);
        m_observers[2].observe(family, slot + u".familiesWithPersonAsChild"_s, changed);
        m_observers[3].observe(family, slot + u".familiesWithPersonAsParent"_s, changed);
        m_observers[4].observe(family, slot + u".mediaRelations"_s, changed);
    }
    // Fills the new widgets once directly; later changes arrive through scheduleUpdates. The
    // button bar may not exist yet, which updateButtons allows for.
    updateTabView();
    updatePartnerPopUp();
    updateParentsPopUp();
    updatePersonPicture();
    return m_noPersonTabView;
}

void EditFamilyPane_PersonView::scheduleUpdates()
{
    // The tab follows at once; the menus and the picture once the change is complete.
    updateTabView();
    // Several notifications in one turn of the event loop share one refresh: if filling the slot
    // reports three changes, the page is checked three times, but the menus and the picture are
    // rebuilt once.
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    // Waiting for the event loop also keeps a menu from being deleted while one of its own actions
    // is still changing the family. With this view as the timer's context, the call is dropped if
    // the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the updates run, so that a change made during them schedules another
        // round instead of being lost.
        m_updateScheduled = false;
        updatePartnerPopUp();
        updateParentsPopUp();
        updatePersonPicture();
    });
}

void EditFamilyPane_PersonView::updateTabView()
{
    // The null tests here and below let this run before the content or the view has been built.
    if (m_noPersonTabView)
        m_noPersonTabView->setCurrentIndex(personObject() ? 0 : 1);
    updateButtons();
    if (view())
        view()->update();
}

// Adding and searching need a family with an empty slot; removing and editing need a person. A
// filled slot therefore enables remove and edit only, an empty one add and search only, and
// without family and person all four are off.
void EditFamilyPane_PersonView::updateButtons()
{
    const bool filled = personObject() != nullptr;
    const bool live = familyObject() != nullptr;
    for (const auto &[button, enabled] :
         {std::pair{m_addButton.data(), live && !filled}, std::pair{m_removeButton.data(), filled},
          std::pair{m_editButton.data(), filled}, std::pair{m_searchButton.data(), live && !filled}}) {
        // A button is null until populateBottomButtonBar has made it.
        if (button)
            button->setEnabled(enabled);
    }
}

void EditFamilyPane_PersonView::updatePartnerPopUp()
{
    if (!m_partnerPopUp)
        return;
    auto *menu = new QMenu(m_partnerPopUp);
    Person *person = personObject();
    Family *edited = familyObject();
    int count = 0;
    if (person) {
        for (Family *family : person->familiesWithPersonAsParent()) {
            Person *partner = family->partnerForPerson(person);
            // A family without a second partner gets no item and is not counted: with three
            // families, one of them without a partner, the button shows (2).
            if (!partner)
                continue;
            QAction *item = addItem(menu, partner->fullNameWithKekule(), partner->genderIcon());
            ++count;
            if (family == edited) {
                // The edited family is marked and cannot be chosen.
                item->setCheckable(true);
                item->setChecked(true);
                item->setEnabled(false);
            } else {
                // The item holds a plain pointer to the family, so the menu has to be rebuilt when
                // the person's families change. The observer on familiesWithPersonAsParent takes
                // care of that.
                connect(item, &QAction::triggered, this, [this, family] { jumpToPartner(family); });
            }
        }
        // The separator and the wording of the last item depend on whether a partner is listed
        // above it.
        if (count > 0)
            menu->addSeparator();
        QAction *add = addItem(menu,
                               localizedString(count == 0 ? u"_EditFamilyPane_PersonView_NewPartnerPopUp"_s
                                                          : u"_EditFamilyPane_PersonView_AddPartnerPopUp"_s),
                               Images::imageNamed(u"SmallMenuPlusSign.png"_s, QSize(16, 16)));
        connect(add, &QAction::triggered, this, &EditFamilyPane_PersonView::addPartner);
    }
    m_partnerPopUp->setIcon(iconNamed("SmallMarriageIcon.png"));
    m_partnerPopUp->setText(
        u"%1 (%2)"_s.arg(localizedString(u"_EditFamilyPane_PersonView_PartnerPopUpHeadline"_s)).arg(count));
    // setMenu does not take ownership, so without this delete each refresh would leave an old menu
    // behind as a child of the button. On the first run menu() is null and the delete does
    // nothing.
    delete m_partnerPopUp->menu();
    m_partnerPopUp->setMenu(menu);
    m_partnerPopUp->setEnabled(person != nullptr);
}

void EditFamilyPane_PersonView::updateParentsPopUp()
{
    if (!m_parentsPopUp)
        return;
    auto *menu = new QMenu(m_parentsPopUp);
    Person *person = personObject();
    int count = 0;
    if (person) {
        const QImage parents = Images::imageNamed(u"SmallParentsIcon.png"_s, QSize(16, 16));
        // Each family is listed and counted here, whereas the partner menu leaves out families
        // without a partner.
        for (Family *family : person->familiesWithPersonAsChild()) {
            QAction *item = addItem(menu, family->objectDescription(), parents);
            connect(item, &QAction::triggered, this, [this, family] { jumpToParents(family); });
            ++count;
        }
        if (count > 0)
            menu->addSeparator();
        QAction *add = addItem(menu,
                               localizedString(count == 0 ? u"_EditFamilyPane_PersonView_NewParentsPopUp"_s
                                                          : u"_EditFamilyPane_PersonView_AddParentsPopUp"_s),
                               Images::imageNamed(u"SmallMenuPlusSign.png"_s, QSize(16, 16)));
        connect(add, &QAction::triggered, this, &EditFamilyPane_PersonView::addParents);
    }
    m_parentsPopUp->setIcon(iconNamed("SmallParentsIcon.png"));
    m_parentsPopUp->setText(
        u"%1 (%2)"_s.arg(localizedString(u"_EditFamilyPane_PersonView_ParentsPopUpHeadline"_s)).arg(count));
    // The replaced menu has to be deleted by hand, as in updatePartnerPopUp.
    delete m_parentsPopUp->menu();
    m_parentsPopUp->setMenu(menu);
    m_parentsPopUp->setEnabled(person != nullptr);
}

void EditFamilyPane_PersonView::updatePersonPicture()
{
    if (!m_personPictureButton || !m_personPictureCountLabel)
        return;
    const Person *person = personObject();
    const int count = person ? person->mediaCountOfClass<MediaPicture>() : 0;
    // The tool tip uses the same test as personPictureClicked: with no pictures a click adds one,
    // otherwise it shows one.
    m_personPictureButton->setToolTip(
        localizedString(count == 0 ? u"_EditFamilyPane_PersonView_PictureButtonToolTipAddPicture"_s
                                   : u"_EditFamilyPane_PersonView_PictureButtonToolTipShowPicture"_s));
    // An empty slot gets the placeholder. The size asked for is above the button's 80 by 80 icon,
    // since QIcon scales a pixmap down to fit but does not enlarge it.
    const QImage picture =
        person ? person->defaultPictureWithSize(QSizeF(128, 128)) : Person::noPicturePresentPicture();
    m_personPictureButton->setIcon(QIcon(QPixmap::fromImage(picture)));
    QString text;
    // None and one have texts of their own. For higher counts the number is put in by plain text
    // replacement, so the translated string must contain %d exactly; a count of 3 puts "3" in its
    // place.
    if (count == 0)
        text = localizedString(u"_EditFamilyPane_PersonView_PictureCountNone"_s);
    else if (count == 1)
        text = localizedString(u"_EditFamilyPane_PersonView_PictureCountOne"_s);
    else
        text = localizedString(u"_EditFamilyPane_PersonView_PictureCountCount"_s)
                   .replace(u"%d"_s, QString::number(count));
    m_personPictureCountLabel->setText(text);
}

void EditFamilyPane_PersonView::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    // Builds one button, adds it to the bar and returns it, so that it can be kept in a member for
    // updateButtons. The last argument is handed on to the bar as its placement flag.
    auto button = [bar](const char *image, const char *toolTip, std::function<void()> action, bool right) {
        auto *made = new ButtonBarButton(Images::imageNamed(QString::fromLatin1(image)), QString(),
                                         std::move(action), 20);
        made->setToolTip(localizedString(QString::fromLatin1(toolTip)));
        bar->addView(made, true, right);
        return made;
    };
    m_addButton = button(
        "AddButton.png", "_EditFamilyPane_PersonView_AddButtonToolTip", [this] { addPerson(); }, false);
    m_removeButton = button(
        "RemoveButton.png", "_EditFamilyPane_PersonView_RemoveButtonToolTip", [this] { removePerson(); },
        false);
    m_editButton = button(
        "EditButton.png", "_EditFamilyPane_PersonView_EditButtonToolTip", [this] { editPerson(); }, true);
    m_searchButton = button(
        "SearchPerson.png", "_EditFamilyPane_PersonView_SearchButtonToolTip", [this] { searchPerson(); },
        false);
    // New buttons are enabled by default, so their state has to be matched to the slot once here;
    // afterwards updateTabView does it.
    updateButtons();
}

void EditFamilyPane_PersonView::addPerson()
{
    if (!FamilyEditorActions::addNewPartner(familyObject(), familyPersonKey()))
        return;
    // The form has to be the current page before its first field is given the focus, because a
    // hidden widget cannot hold the keyboard focus.
    updateTabView();
    if (QWidget *first = firstKeyView())
        first->setFocus(Qt::OtherFocusReason);
}

void EditFamilyPane_PersonView::removePerson()
{
    FamilyEditorActions::removePartner(familyObject(), familyPersonKey());
    updateTabView();
}

void EditFamilyPane_PersonView::editPerson()
{
    Person *person = personObject();
    BaseFunctionPaneController *pane = functionPane();
    if (!person || !pane || !pane->pathPaneContainerController())
        return;
    // Appended, not replaced, so the family editor stays in the path beneath the person's editor.
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        person->objectEditFunctionPaneDescription());
}

void EditFamilyPane_PersonView::searchPerson()
{
    Family *family = familyObject();
    if (!family)
        return;
    // The widget is made on first use and then kept, so whatever depends on the family's current
    // state must be set again at each opening, as the lines below do.
    if (!m_personSelectionWidget) {
        m_personSelectionWidget = new PersonSelectionWidget(family->context(), this);
        m_personSelectionWidget->setCommitAction([this] { searchPersonDidEnd(); });
    }
    // Members may have joined or left since the last opening, so the filter is renewed each time.
    m_personSelectionWidget->setFilteredPersons(family->allPersonsInFamily());
    // The man's slot lists men first, the woman's women; anyone may still be chosen.
    m_personSelectionWidget->setGenderListedFirst(familyPersonKey() == QLatin1String("woman"));
    // The content view serves as the anchor when there is no search button.
    QWidget *anchor = m_searchButton ? static_cast<QWidget *>(m_searchButton) : contentView();
    m_personSelectionWidget->showAttachedToView(anchor, QSize(400, 300), 0);
}

// Called by the selection widget on commit. Family and slot are resolved now, not when the widget
// was opened.
void EditFamilyPane_PersonView::searchPersonDidEnd()
{
    if (!m_personSelectionWidget)
        return;
    // false: that person may not join the family (a child of it, say); the slot stays as it was.
    (void)FamilyEditorActions::setPartner(familyObject(), familyPersonKey(),
                                          m_personSelectionWidget->selectedPerson());
    updateTabView();
}

void EditFamilyPane_PersonView::personPictureClicked()
{
    Person *person = personObject();
    BaseFunctionPaneController *pane = functionPane();
    if (!person || !pane || !pane->pathPaneContainerController())
        return;
    // Without a picture the click starts adding one and ends there; with at least one it opens the
    // picture that represents the person best.
    if (person->mediaCountOfClass<MediaPicture>() == 0) {
        // A controller of its own for whoever fills the slot now, however often it was refilled.
        if (m_addMediaController)
            m_addMediaController->deleteLater();
        // The controller is given its person at construction and cannot simply be reused for
        // another one. The previous one goes through deleteLater, that is, once control is back in
        // the event loop.
        m_addMediaController =
            new AddMediaController(person, nullptr, managedObjectContext(), m_personPictureButton, this);
        m_addMediaController->setDelegate([this](const QList<BaseMedia *> &media) { didAddMedia(media); });
        m_addMediaController->open();
        return;
    }
    // Either step can yield null, and then the click has no effect.
    MediaPicture *picture = person->findBestMediaPictureRepresentation();
    auto description = picture ? picture->objectEditFunctionPaneDescription() : nullptr;
    if (!description)
        return;
    // The picture's editor receives the person too, under the same key that didAddMedia uses.
    description->localFunctionPaneAttributes().insert(u"personObject"_s, KeyValueCoding::toVariant(person));
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

// Runs when the add controller reports its new media. For a picture followed by two other media,
// the picture is passed over, the first of the others is opened and the second is not.
void EditFamilyPane_PersonView::didAddMedia(const QList<BaseMedia *> &media)
{
    // Pictures show in the button; anything else is opened to be looked at.
    Person *person = personObject();
    BaseFunctionPaneController *pane = functionPane();
    for (BaseMedia *medium : media) {
        if (dynamic_cast<MediaPicture *>(medium))
            continue;
        auto description = medium->objectEditFunctionPaneDescription();
        if (description && pane && pane->pathPaneContainerController()) {
            if (person)
                description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                                  KeyValueCoding::toVariant(person));
            pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        }
        // Leaves after the first medium that is not a picture, whether or not it could be opened.
        // The button is then refreshed through the mediaRelations observer; the direct update
        // below is reached only for pictures alone or an empty list.
        return;
    }
    updatePersonPicture();
}

// Accepts a null family and does nothing, so callers may pass on a result without testing it.
void EditFamilyPane_PersonView::appendFamilyEditor(Family *family, bool replace)
{
    BaseFunctionPaneController *pane = functionPane();
    if (!family || !pane || !pane->pathPaneContainerController())
        return;
    auto description = FunctionPaneDescription::create(u"EditFamilyPane"_s, managedObjectContext());
    description->localFunctionPaneAttributes().insert(u"familyObject"_s, KeyValueCoding::toVariant(family));
    // Fetched now and used as the timer's context: the call is dropped if the container goes
    // first. The lambda does not capture this, because the view itself may be gone by the time it
    // runs.
    PathPaneContainerController *path = pane->pathPaneContainerController();
    // Deferred: the pane that holds this view is replaced or covered.
    QTimer::singleShot(0, path, [path, description, replace] {
        if (replace)
            path->replaceFunctionPaneWithFunctionPaneDescription(description);
        else
            path->appendFunctionPaneWithFunctionPaneDescription(description);
    });
}

// Another family of the same person takes the place of this pane, while the parents' family is
// appended, so that the path leads back from it.
void EditFamilyPane_PersonView::jumpToPartner(Family *family)
{
    appendFamilyEditor(family, true);
}

void EditFamilyPane_PersonView::addPartner()
{
    Family *edited = familyObject();
    Family *family = FamilyEditorActions::addPartner(edited, familyPersonKey());
    // If the result is the family already being edited, the pane stays and its observers show the
    // change. A null result opens nothing either.
    if (family && family != edited)
        appendFamilyEditor(family, true);
}

void EditFamilyPane_PersonView::jumpToParents(Family *family)
{
    appendFamilyEditor(family, false);
}

void EditFamilyPane_PersonView::addParents()
{
    // A null result needs no test here, since appendFamilyEditor returns at once without a family.
    appendFamilyEditor(FamilyEditorActions::addParents(personObject()), false);
}

QStringList EditFamilyPane_PersonView::typesForRecievingDrop() const
{
    return {PersonURIs::type()};
}

// Uses the same filter as acceptDrop, so what the drag promises matches what the drop tries. One
// person who may join is enough, even if others in the drag may not.
Qt::DropAction EditFamilyPane_PersonView::validateDrop(const QMimeData *data)
{
    return FamilyEditorActions::draggedPersonsWhoMayJoin(familyObject(), data).isEmpty() ? Qt::IgnoreAction
                                                                                         : Qt::CopyAction;
}

bool EditFamilyPane_PersonView::acceptDrop(const QMimeData *data)
{
    Family *family = familyObject();
    // Becomes true once a person has been set and stays true if a later one is refused. setPartner
    // stands left of the || so that it runs for each person; the other way round it would be
    // skipped after the first success.
    bool accepted = false;
    // With several persons the last one that may join stays in the slot.
    for (Person *person : FamilyEditorActions::draggedPersonsWhoMayJoin(family, data))
        accepted = FamilyEditorActions::setPartner(family, familyPersonKey(), person) || accepted;
    updateTabView();
    return accepted;
}

QString EditFamilyPane_ManPersonView::subViewDisplayName()
{
    return localizedString(u"_EditFamilyPane_ManPersonViewSubViewName"_s);
}

QVariant EditFamilyPane_ManPersonView::defaultValueForKey(const QString &key) const
{
    if (key == u"frame")
        return u"{{0, 0}, {250, 130}}"_s;
    // Keys other than the frame, such as the size limits, are answered by the class shared by both
    // views.
    return EditFamilyPane_PersonView::defaultValueForKey(key);
}

// Read once, when buildContentView makes the label, so a text that changed later would not reach
// the screen.
QString EditFamilyPane_ManPersonView::noPersonText() const
{
    return localizedString(u"_NoPersonTextMan"_s);
}

QString EditFamilyPane_ManPersonView::dropInformativeString() const
{
    return localizedString(u"_EditFamilyPane_DropPersonAsManInformativeString"_s);
}

// displayName() in the shared class chooses between the two static names by the person's gender,
// so this title can also appear on the man's view.
QString EditFamilyPane_WomanPersonView::subViewDisplayName()
{
    return localizedString(u"_EditFamilyPane_WomanPersonViewSubViewName"_s);
}

QVariant EditFamilyPane_WomanPersonView::defaultValueForKey(const QString &key) const
{
    // Starts at x 250, where the man's frame ends (0 + 250), and at the same y, so the two views
    // stand side by side. Changing the width of one means moving the other.
    if (key == u"frame")
        return u"{{250, 0}, {250, 130}}"_s;
    return EditFamilyPane_PersonView::defaultValueForKey(key);
}

QString EditFamilyPane_WomanPersonView::noPersonText() const
{
    return localizedString(u"_NoPersonTextWoman"_s);
}

// Unlike the title, this text belongs to the view and not to the person's gender: acceptDrop puts
// the dropped person into the slot of the view that received the drop.
QString EditFamilyPane_WomanPersonView::dropInformativeString() const
{
    return localizedString(u"_EditFamilyPane_DropPersonAsWomanInformativeString"_s);
}
