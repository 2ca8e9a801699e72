/*
 * Builds and serves the form for one event's type, date, place and country. The object key, type
 * menu and height arrive through the constructor, so the same code can edit another kind of event.
 * The event is looked up through the pane by that key, and buildContentView binds the widgets to
 * it. The coordinate button commits pending edits, opens the picker, and a commit there writes the
 * chosen coordinate back to the event.
 */
#include "editing/persons/EditPersonEventPane_StandardInfo.h"

#include "app/ui/AutoCompletitionComboBox.h"
#include "app/ui/CoordinatesSelectionWidget.h"
#include "app/ui/DateCheckTextField.h"
#include "app/ui/FieldBinding.h"
#include "editing/PopUpBinding.h"
#include "editing/maintenance/FindCoordinatesWrapper.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/PersonEvent.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditPersonEventPane_StandardInfo::EditPersonEventPane_StandardInfo()
    : EditPersonEventPane_StandardInfo(u"personEventObject"_s, &PersonEvent::eventMenu, 285)
{
}

// The menu is a plain function pointer, so a capturing lambda cannot be passed. It must not be
// null, because buildContentView calls it without a check.
EditPersonEventPane_StandardInfo::EditPersonEventPane_StandardInfo(QString objectKey,
                                                                   QList<EventMenuItem> (*menu)(),
                                                                   double height)
    : m_objectKey(std::move(objectKey)), m_menu(menu), m_height(height)
{
}

EditPersonEventPane_StandardInfo::~EditPersonEventPane_StandardInfo() = default;

QString EditPersonEventPane_StandardInfo::subViewDisplayName()
{
    return localizedString(u"_EditPersonEventPane_StandardInfoSubViewName"_s);
}

// Minimum and maximum carry the same height, which fixes the sub view vertically while its width
// can grow from 300. For a person event that is 300 by 285 at the least; other keys go to the base
// class.
QVariant EditPersonEventPane_StandardInfo::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(300, m_height);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(m_height);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// Null when the event under m_objectKey is of another class, which can happen when a subclass
// passes its own key; code here therefore works with eventObject().
PersonEvent *EditPersonEventPane_StandardInfo::personEventObject() const
{
    return dynamic_cast<PersonEvent *>(eventObject());
}

Event *EditPersonEventPane_StandardInfo::eventObject() const
{
    return dynamic_cast<Event *>(EditPersonSubViews::paneObject(*this, m_objectKey));
}

// The whole form is built even when there is no event; the completion setup and the date field's
// own binding are then skipped and the look-up button is disabled.
QWidget *EditPersonEventPane_StandardInfo::buildContentView(const QString &)
{
    Event *event = eventObject();
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 10, 12, 10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_typePopUpButton = new QComboBox(content);
    m_typePopUpButton->setObjectName(u"type"_s);
    // The tag is stored as the entry's user data, so an entry can be identified apart from its
    // translated title and its position in the menu.
    for (const EventMenuItem &item : m_menu())
        m_typePopUpButton->addItem(QIcon(QPixmap::fromImage(item.icon)), item.title, item.tag);
    form->addRow(localizedString(u"_EditPersonEventPane_TypeLabel"_s), m_typePopUpButton);
    PopUpBinding::bind(m_typePopUpButton, event, u"type"_s);

    m_dateField = new DateCheckTextField(content);
    m_dateField->setObjectName(u"date"_s);
    form->addRow(localizedString(u"_EditPersonEventPane_DateLabel"_s), m_dateField);
    EditPersonSubViews::bindField(m_dateField, event, u"date"_s);
    // A second binding on top of bindField, made by the date field itself; it is guarded because
    // it is given the event directly.
    if (event)
        m_dateField->bind(event, u"date"_s);

    // Makes one completing row and stores the box in the member passed by reference. The key does
    // triple duty as object name, completion key and bound property: the first call uses "place"
    // for all three.
    const auto place = [&](QPointer<AutoCompletitionComboBox> &box, const char *key, const char *label) {
        box = new AutoCompletitionComboBox(content);
        box->setObjectName(QString::fromLatin1(key));
        if (event)
            box->setName(u"Event"_s, QString::fromLatin1(key), managedObjectContext());
        form->addRow(localizedString(QString::fromLatin1(label)), box);
        EditPersonSubViews::bindField(box->lineEdit(), event, QString::fromLatin1(key));
    };
    place(m_placeComboBox, "place", "_EditPersonEventPane_PlaceLabel");
    place(m_countryComboBox, "country", "_EditPersonEventPane_CountryLabel");

    m_lookUpButton =
        new QPushButton(localizedString(u"_EditPersonEventPane_LookUpCoordinateButton"_s), content);
    m_lookUpButton->setObjectName(u"lookUpCoordinate"_s);
    m_lookUpButton->setEnabled(event != nullptr);
    connect(m_lookUpButton, &QPushButton::clicked, this,
            &EditPersonEventPane_StandardInfo::lookUpBestGuessCoordinate);
    form->addRow(QString(), m_lookUpButton);

    // Qt builds the chain pair by pair, so each call starts at the widget where the one before
    // ended: type, date, place, country, button. A new field has to be inserted into this
    // sequence, and into the first or last key view if it stands at an end.
    QWidget::setTabOrder(m_typePopUpButton, m_dateField);
    QWidget::setTabOrder(m_dateField, m_placeComboBox);
    QWidget::setTabOrder(m_placeComboBox, m_countryComboBox);
    QWidget::setTabOrder(m_countryComboBox, m_lookUpButton);
    setFirstKeyView(m_typePopUpButton);
    setLastKeyView(m_lookUpButton);
    return content;
}

void EditPersonEventPane_StandardInfo::lookUpBestGuessCoordinate()
{
    Event *event = eventObject();
    if (!event)
        return;
    // The picker is given the event and not the text fields, so a place still being typed has to
    // reach the event before the picker opens.
    FieldBinding::commitEditingInWindow(contentView());
    EditPersonSubViews::showCoordinatePicker(m_coordinatesSelectionWidget, this, event, m_lookUpButton,
                                             [this] { coordinatesSelectionWidgetDidCommit(); });
}

// Looks the event up again instead of keeping the one from when the picker opened, so the
// coordinate goes to the event the pane holds at commit time.
void EditPersonEventPane_StandardInfo::coordinatesSelectionWidgetDidCommit()
{
    EditPersonSubViews::storePickedCoordinate(m_coordinatesSelectionWidget, eventObject());
}
