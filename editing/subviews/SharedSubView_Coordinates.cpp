/*
 * Displays an event's coordinate and offers commands that change it. The event is not stored but
 * asked from the pane again whenever it is needed, so each command checks for itself whether there
 * is one. The add and remove commands write to the event and process the pending changes without
 * touching the widgets; the display catches up through the context's change observer, which calls
 * showCoordinate(). That method alone sets the degrees and the enabled state of the buttons.
 */
#include "editing/subviews/SharedSubView_Coordinates.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/ui/CoordinatesSelectionWidget.h"
#include "editing/EditingAlert.h"
#include "editing/ObjectProtocols.h"
#include "editing/maintenance/FindCoordinatesWrapper.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Coordinate.h"
#include "model/Event.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Gives nullptr for a null event, for an event without a coordinate and for a stored object of
// another type, so callers need one test.
Coordinate *coordinateOf(const Event *event)
{
    return event ? dynamic_cast<Coordinate *>(event->objectForKey(u"coordinate"_s)) : nullptr;
}

} // namespace

SharedSubView_Coordinates::SharedSubView_Coordinates() = default;

// An observer number of 0 means none was registered, and the guarded context pointer is null if
// the context went first. In either case there is nothing to remove.
SharedSubView_Coordinates::~SharedSubView_Coordinates()
{
    if (m_observer && m_observedContext)
        m_observedContext->removeChangeObserver(m_observer);
}

QString SharedSubView_Coordinates::subViewDisplayName()
{
    return localizedString(u"_SharedSubViews_CoordinatesSubViewName"_s);
}

QVariant SharedSubView_Coordinates::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(385, 144);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(144);
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

// The pane is cast sideways to the provider interface, and a pane that does not implement it gives
// nullptr, as does a provided object that is not an event. Use the result at once rather than
// keeping it, since liveness is checked only here.
Event *SharedSubView_Coordinates::eventObject() const
{
    const auto *provider = dynamic_cast<const CoordinatesObjectProtocol *>(functionPane());
    auto *event = provider ? dynamic_cast<Event *>(provider->objectForCoordinates()) : nullptr;
    return PersonEditorActions::isLive(event) ? event : nullptr;
}

QWidget *SharedSubView_Coordinates::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(12, 10, 12, 10);
    m_latitudeLabel = new QLabel(content);
    m_latitudeLabel->setObjectName(u"latitude"_s);
    m_latitudeLabel->setTextFormat(Qt::PlainText);
    m_longitudeLabel = new QLabel(content);
    m_longitudeLabel->setObjectName(u"longitude"_s);
    m_longitudeLabel->setTextFormat(Qt::PlainText);
    form->addRow(localizedString(u"_SharedSubViews_Coordinates_LatitudeLabel"_s), m_latitudeLabel);
    form->addRow(localizedString(u"_SharedSubViews_Coordinates_LongitudeLabel"_s), m_longitudeLabel);

    // An editor without an event at this moment gets neither picker nor observer;
    // searchCoordinates() relies on the missing picker to do nothing.
    if (Event *event = eventObject()) {
        m_coordinatesSelectionWidget = new CoordinatesSelectionWidget(
            event->place(), event->country(), managedObjectContext(),
            std::make_unique<FindCoordinatesWrapper>(managedObjectContext()), this);
        m_coordinatesSelectionWidget->setCommitAction([this] { coordinatesSelectionWidgetDidCommit(); });
        QPointer<SharedSubView_Coordinates> self(this);
        // Kept so that the destructor can unregister from the same context even when the pane no
        // longer provides the event.
        m_observedContext = event->context();
        m_observer = m_observedContext->addChangeObserver([self](const ObjectContext::Changes &) {
            if (self)
                self->showCoordinate();
        });
    }
    // The bar's buttons may not exist yet, which showCoordinate() tolerates;
    // populateBottomButtonBar() calls it again once they do.
    showCoordinate();
    return content;
}

void SharedSubView_Coordinates::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    if (!bar)
        return;
    // The member pointer is captured by value, so the stored action stays valid after this helper
    // has gone out of scope.
    auto button = [this](const char *image, void (SharedSubView_Coordinates::*action)()) {
        return new ButtonBarButton(
            Images::imageNamed(QString::fromLatin1(image)), QString(), [this, action] { (this->*action)(); },
            20);
    };
    m_addButton = button("AddButton.png", &SharedSubView_Coordinates::addCoordinate);
    bar->addView(m_addButton, true, false);
    m_removeButton = button("RemoveButton.png", &SharedSubView_Coordinates::removeCoordinate);
    bar->addView(m_removeButton, true, false);
    m_searchCoordinatesButton = button("SearchPerson.png", &SharedSubView_Coordinates::searchCoordinates);
    bar->addView(m_searchCoordinatesButton, true, false);
    m_showInGoogleEarthButton = button("GoogleEarth.png", &SharedSubView_Coordinates::showInGoogleEarth);
    bar->addView(m_showInGoogleEarthButton, true, true);
    showCoordinate();
}

// There are three states. Without an event all four buttons are off and the degrees blank; an
// event without a coordinate enables adding and searching; an event with one enables removing,
// searching and the globe program, but not adding.
void SharedSubView_Coordinates::showCoordinate()
{
    Event *event = eventObject();
    const Coordinate *coordinate = coordinateOf(event);
    if (m_addButton)
        m_addButton->setEnabled(event && !coordinate);
    for (ButtonBarButton *button : {m_removeButton.data(), m_showInGoogleEarthButton.data()}) {
        if (button)
            button->setEnabled(coordinate != nullptr);
    }
    if (m_searchCoordinatesButton)
        m_searchCoordinatesButton->setEnabled(event != nullptr);
    if (m_latitudeLabel && m_longitudeLabel) {
        // No coordinate gives an empty text, whereas a coordinate whose value has no readable form
        // gives "0°", so the two cases remain distinguishable.
        m_latitudeLabel->setText(
            coordinate ? Coordinate::userReadableLatitude(float(coordinate->latitude())).value_or(u"0°"_s)
                       : QString());
        m_longitudeLabel->setText(
            coordinate ? Coordinate::userReadableLongitude(float(coordinate->longitude())).value_or(u"0°"_s)
                       : QString());
    }
}

// An existing coordinate is left as it is: calling this twice does not create a second one.
void SharedSubView_Coordinates::addCoordinate()
{
    Event *event = eventObject();
    if (!event || coordinateOf(event))
        return;
    event->createCoordinate();
    event->context()->processPendingChanges();
}

void SharedSubView_Coordinates::removeCoordinate()
{
    Event *event = eventObject();
    if (!event)
        return;
    // An invalid QVariant empties the relationship under the same key that coordinateOf() reads.
    BaseObject::setStoredValue(event, u"coordinate"_s, QVariant());
    event->context()->processPendingChanges();
}

void SharedSubView_Coordinates::searchCoordinates()
{
    Event *event = eventObject();
    if (!event || !m_coordinatesSelectionWidget)
        return;
    // The picker was built with the place known at that time, so the present place is handed over
    // before it is shown.
    m_coordinatesSelectionWidget->setPlaceName(event->place());
    m_coordinatesSelectionWidget->showAttachedToView(m_searchCoordinatesButton, 0);
}

void SharedSubView_Coordinates::showInGoogleEarth()
{
    const Coordinate *coordinate = coordinateOf(eventObject());
    if (!coordinate)
        return;
    // The message callback holds a guarded pointer, because the window could be closed before an
    // error is reported. Without a content view the alert gets a null window.
    QPointer<QWidget> window(contentView() ? contentView()->window() : nullptr);
    coordinate->showInGoogleEarthWithWindowForErrorMessage(
        [window](const QString &message, const QString &informative) {
            EditingAlert::Request request{message, informative, {localizedString(u"_Common_OKButton"_s)}};
            EditingAlert::run(window, request);
        });
}

// The event is looked up at the moment of the commit, not when the picker opened, and may be
// nullptr by then.
void SharedSubView_Coordinates::coordinatesSelectionWidgetDidCommit()
{
    EditPersonSubViews::storePickedCoordinate(m_coordinatesSelectionWidget, eventObject());
}
