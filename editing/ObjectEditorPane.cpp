/*
 * Runs an editor pane around one object, which is looked up in the pane's description again for
 * each question, so a deleted object turns up as nullptr. nibDidLoad starts watching the object's
 * context; a change after which the lookup fails leads to removeIfObjectIsGone, which takes the
 * pane off the path later. The subclass's layout table reaches the base class as default values
 * through defaultValueForKey. Buttons made with addPaneButton and panes opened with
 * appendPaneWithObject both depend on the target class being registered.
 */
#include "editing/ObjectEditorPane.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "app/ui/FieldBinding.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QPointer>
#include <QTimer>

ObjectEditorPane::ObjectEditorPane(std::shared_ptr<FunctionPaneDescription> description, QString objectKey)
    : BaseFunctionPaneController(std::move(description)), m_objectKey(std::move(objectKey))
{
}

ObjectEditorPane::~ObjectEditorPane()
{
    // Both tests are needed: the context pointer is null once the document has been deleted, and
    // the observer stays 0 when nibDidLoad found no object and never registered one.
    if (m_observedContext && m_changeObserver)
        m_observedContext->removeChangeObserver(m_changeObserver);
}

// Ends in nullptr when the key is missing, when its value is no managed object, or when isLive
// turns the object down.
ManagedObject *ObjectEditorPane::objectInDescription(const FunctionPaneDescription &description,
                                                     const QString &key)
{
    KeyValueCoding *value = KeyValueCoding::fromVariant(description.localFunctionPaneAttributes().value(key));
    ManagedObject *object = value ? value->asManagedObject() : nullptr;
    return PersonEditorActions::isLive(object) ? object : nullptr;
}

ManagedObject *ObjectEditorPane::editedObject() const
{
    return functionPaneDescription() ? objectInDescription(*functionPaneDescription(), m_objectKey) : nullptr;
}

QStringList ObjectEditorPane::availableSubViewNames() const
{
    QStringList names;
    for (const SubViewPlace &place : subViewPlaces()) {
        if (SubViewControllerRegistry::classNamed(place.name))
            names.append(place.name);
    }
    return names;
}

// Goes through the preferred order first, then adds the open places it left out. With A, B and D
// open, C closed and the order D, C, D, the result is D, A, B: C is not open and the second D is a
// repeat.
QStringList ObjectEditorPane::openSubViewNames() const
{
    QStringList open;
    for (const SubViewPlace &place : subViewPlaces()) {
        if (place.open && SubViewControllerRegistry::classNamed(place.name))
            open.append(place.name);
    }
    QStringList names;
    for (const QString &name : openSubViewOrder()) {
        if (open.contains(name) && !names.contains(name))
            names.append(name);
    }
    for (const QString &name : open) {
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

// Feeds the layout table to the base class as preference defaults. A key such as
// "X_layoutGridPath" is cut to "X" and looked up among the places; a place with an empty path
// falls through to the base class.
QVariant ObjectEditorPane::defaultValueForKey(const QString &key) const
{
    if (key == u"availableFunctionPaneNames")
        return availableSubViewNames();
    if (key == u"openFunctionPaneNames")
        return openSubViewNames();
    static const QString pathSuffix = QStringLiteral("_layoutGridPath");
    if (key.endsWith(pathSuffix)) {
        const QString name = key.chopped(pathSuffix.size());
        for (const SubViewPlace &place : subViewPlaces()) {
            if (place.name == name && !place.layoutGridPath.isEmpty())
                return place.layoutGridPath;
        }
    }
    return BaseFunctionPaneController::defaultValueForKey(key);
}

QWidget *ObjectEditorPane::buildInterface(const QString &)
{
    // A missing object shows an empty pane until the pane has taken itself off the path.
    if (!editedObject())
        return new QWidget;
    return new FunctionPaneContainerView(this);
}

void ObjectEditorPane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    ManagedObject *object = editedObject();
    if (!object) {
        removeIfObjectIsGone();
        return;
    }
    // Kept in a member because the destructor has to unregister the observer, and by then the
    // object may no longer be there to name its context.
    m_observedContext = object->context();
    QPointer<ObjectEditorPane> self(this);
    m_changeObserver = m_observedContext->addChangeObserver([self](const ObjectContext::Changes &) {
        if (self && !self->editedObject())
            self->removeIfObjectIsGone();
    });
}

// Works in a later event loop pass because it may be called from the context's change notification
// or from nibDidLoad, where removing the pane would pull it from under running code. The flag is
// never reset, so a pane schedules at most one removal.
void ObjectEditorPane::removeIfObjectIsGone()
{
    if (m_removalScheduled || editedObject())
        return;
    m_removalScheduled = true;
    QPointer<PathPaneContainerController> container(pathPaneContainerController());
    QPointer<ObjectEditorPane> self(this);
    QTimer::singleShot(0, container, [container, self] {
        // Only while this pane is still the one shown: the path may have moved on meanwhile.
        if (!container || !self || container->currentPaneController() != self.data())
            return;
        // When the last pane cannot be taken off, the path is emptied instead, so the editor does
        // not stay up without its object.
        if (!container->removeLastFunctionPane())
            container->setPanesWithFunctionPaneDescriptions({});
    });
}

void ObjectEditorPane::contentViewWillBeRemovedFromSuperView()
{
    // Must come before the base class's part, while the content still sits in the window whose
    // edits are to be committed.
    if (QWidget *content = contentView())
        FieldBinding::commitEditingInWindow(content);
    BaseFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}

void ObjectEditorPane::addPaneButton(ButtonBar *bar, const char *image, const QString &paneName,
                                     const char *toolTipKey, std::function<void()> open)
{
    auto *button =
        new ButtonBarButton(Images::imageNamed(QString::fromLatin1(image)), QString(), std::move(open), 30);
    button->setToolTip(localizedString(QString::fromLatin1(toolTipKey)));
    // A chart or report that is not part of this program yet has nothing to open.
    button->setEnabled(editedObject() && FunctionPaneRegistry::classNamed(paneName));
    bar->addView(button, true, false);
    // Held weakly: if the bar has deleted the button, buttonForPane returns nullptr for its name.
    m_paneButtons.append({paneName, button});
}

ButtonBarButton *ObjectEditorPane::buttonForPane(const QString &paneName) const
{
    for (const auto &[name, button] : m_paneButtons) {
        if (name == paneName)
            return button;
    }
    return nullptr;
}

void ObjectEditorPane::appendPaneWithObject(const QString &paneName, const QString &key,
                                            ManagedObject *object)
{
    if (!editedObject() || !pathPaneContainerController() || !FunctionPaneRegistry::classNamed(paneName))
        return;
    // The description can be used unchecked here, because editedObject returns an object only when
    // there is one. The new pane works in the same context as this one.
    auto description =
        FunctionPaneDescription::create(paneName, functionPaneDescription()->managedObjectContext());
    // Without an object the key is left out altogether, so the new pane finds no value under it.
    if (object)
        description->localFunctionPaneAttributes().insert(key, KeyValueCoding::toVariant(object));
    pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
