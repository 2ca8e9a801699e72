/*
 * Couples a label pop-up with a list of the objects that carry the chosen label. The list's owner
 * is the label and not the edited object, so a new choice means a new owner and the content has to
 * be reloaded. A choice runs through labelsPopupChanged(), which writes the label, and ends in
 * refreshPopUpLabelsButton(); the labels notification enters at that same refresh. The refresh
 * rebuilds the pop-up, compares the list's present owner with the label, and updates the edit
 * button.
 */
#include "editing/subviews/SharedSubView_Label.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "editing/EditingMenus.h"
#include "editing/ObjectProtocols.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/subviews/SharedSubViews.h"
#include "model/BaseObject.h"
#include "model/Label.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

} // namespace

SharedSubView_Label::SharedSubView_Label() = default;
SharedSubView_Label::~SharedSubView_Label() = default;

QString SharedSubView_Label::subViewDisplayName()
{
    return localizedString(u"_SharedSubViews_LabelSubViewName"_s);
}

QVariant SharedSubView_Label::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 200);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedSizeString();
    return RelationshipListSubView::defaultValueForKey(key);
}

// Asked from the pane on each call. An object that is not a BaseObject counts as none.
BaseObject *SharedSubView_Label::labelledObject() const
{
    return dynamic_cast<BaseObject *>(
        SharedSubViews::providedObject<LabelObjectProtocol>(*this, &LabelObjectProtocol::objectForLabel));
}

// An unlabelled object, or a label that is no longer live, gives nullptr, and the list then has no
// owner.
ManagedObject *SharedSubView_Label::ownerObject() const
{
    const BaseObject *object = labelledObject();
    ManagedObject *label = object ? object->label() : nullptr;
    return PersonEditorActions::isLive(label) ? label : nullptr;
}

// The relationship key is read on the label that ownerObject() returns, not on the edited object.
RelationshipListSubView::ListSetup SharedSubView_Label::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"objects"_s;
    setup.arrayControllerKey = u"LabelOtherObjectsArrayController"_s;
    setup.emptyListKey = u"_SharedSubView_Label_OtherObjectsTableViewInformativeString"_s;
    static constexpr ColumnDescription columns[] = {
        {"objectIcon", "objectIcon", "className", "PersonEventTableHeader.png"},
        {"label", "labelImage", "label.title", "LabelTableHeader.png"},
        {"objectDescription", "objectDescription", "", "", "_SharedSubView_Label_ObjectColumnTitle"},
    };
    setup.columns = ColumnDescription::columns(columns);
    return setup;
}

QWidget *SharedSubView_Label::buildContentView(const QString &nibName)
{
    // The base class supplies the finished table, which is then placed below the pop-up and takes
    // the spare height.
    QWidget *table = RelationshipListSubView::buildContentView(nibName);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(6);
    m_labelsPopUpButton = new QComboBox(content);
    m_labelsPopUpButton->setObjectName(u"labelsPopUpButton"_s);
    m_labelsPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(m_labelsPopUpButton, 0, Qt::AlignLeft);
    layout->addWidget(table, 1);
    // Every object with the label but the edited one.
    if (BaseObject *object = labelledObject()) {
        // The label's relationship includes the edited object itself, hence the filter. If the
        // predicate cannot be parsed, the list stays unfiltered. The filter is set here once, for
        // the object provided at this time.
        Result<Predicate> others = Predicate::parse(u"SELF != %@"_s, {KeyValueCoding::toVariant(object)});
        if (others)
            arrayController()->setFilterPredicate(*others);
    }
    // The activated signal comes from a user's choice only. The setCurrentIndex() call in the
    // refresh does not raise it, so a rebuild cannot write a label back.
    connect(m_labelsPopUpButton, &QComboBox::activated, this, &SharedSubView_Label::labelsPopupChanged);
    connect(arrayController(), &ArrayController::selectionChanged, this,
            &SharedSubView_Label::updateEditButton);

    m_labelsChangedObserver =
        ScopedObserver(NotificationCenter::defaultCenter(), labelsChangedNotification(), nullptr,
                       [this](const Notification &) { refreshPopUpLabelsButton(); });
    refreshPopUpLabelsButton();
    setFirstKeyView(m_labelsPopUpButton);
    return content;
}

// Does nothing before the pop-up exists. Without an object or a context the pop-up is left empty
// and disabled, while the list and the edit button are still brought up to date.
void SharedSubView_Label::refreshPopUpLabelsButton()
{
    if (!m_labelsPopUpButton)
        return;
    BaseObject *object = labelledObject();
    ObjectContext *context = managedObjectContext();
    m_labelsPopUpButton->clear();
    m_labelsPopUpButton->setEnabled(object && context);
    if (object && context) {
        // No action is passed for the items, since the choice is handled by the pop-up's own
        // signal.
        const MenuData menu = Label::labelMenuWithManagedObjectContextAndBaseObjects(*context, {object}, {});
        // Index 0 is the fallback when the object has no label or its label is not in the menu.
        int selected = 0;
        for (const MenuItemData &item : menu.items) {
            if (item.isSeparator) {
                // A separator takes up an index of its own, which is why the selected position is
                // derived from count() and not from a tally of labels. With an item, a separator
                // and then the object's label, the indexes are 0, 1 and 2, and 2 is selected.
                m_labelsPopUpButton->insertSeparator(m_labelsPopUpButton->count());
                continue;
            }
            m_labelsPopUpButton->addItem(QIcon(QPixmap::fromImage(item.image)), item.title,
                                         KeyValueCoding::toVariant(item.representedObject));
            if (item.representedObject && item.representedObject == object->label())
                selected = m_labelsPopUpButton->count() - 1;
        }
        m_labelsPopUpButton->setCurrentIndex(selected);
    }

    // The list follows the label: read again only when the object carries another one.
    if (ownerObject() != arrayController()->contentOwner())
        reloadContent();
    updateEditButton();
}

// An item without an object behind it yields nullptr, which takes the label off the edited object.
void SharedSubView_Label::labelsPopupChanged(int index)
{
    BaseObject *object = labelledObject();
    if (!object || !m_labelsPopUpButton || index < 0)
        return;
    ManagedObject *label =
        static_cast<ManagedObject *>(KeyValueCoding::fromVariant(m_labelsPopUpButton->itemData(index)));
    // The pop-up may still list a label that has been deleted since it was built; such a choice is
    // treated as no label.
    if (label && !PersonEditorActions::isLive(label))
        label = nullptr;
    // Choosing the present label again writes nothing, so the object is not marked as changed.
    if (label != object->label()) {
        object->setLabel(label);
        // At once, so that a save straight after the choice keeps it.
        if (ObjectContext *context = object->context())
            context->processPendingChanges();
    }
    // Runs even when nothing was written, so the pop-up shows what the object really holds.
    refreshPopUpLabelsButton();
}

void SharedSubView_Label::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    m_editButton = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s),
        localizedString(u"_SharedSubViews_Label_EditButtonToolTip"_s), [this] { editObject(); }, 20);
    bar->addView(m_editButton, true, true);
    updateEditButton();
}

// Uses the base class's canRemove(), so editing is enabled under the same condition as removing.
// It is called on selection changes, after a refresh and once the button is made.
void SharedSubView_Label::updateEditButton()
{
    if (m_editButton)
        m_editButton->setEnabled(canRemove());
}

// The header routes editSelected() here as well, so both ways of opening behave alike. An empty
// selection does nothing.
void SharedSubView_Label::editObject()
{
    const QList<ManagedObject *> selected = selectedObjects();
    if (!selected.isEmpty())
        SharedSubViews::openEditorOfObject(*this, selected.front());
}

// Returns nullptr for any selection: this list offers no context menu.
QMenu *SharedSubView_Label::menuForSelectedObjects(const QList<ManagedObject *> &)
{
    return nullptr;
}
