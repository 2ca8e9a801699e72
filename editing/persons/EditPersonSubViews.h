#pragma once
// What the person editor's sub views share: the person of the pane they sit in, and their frame
// sizes as the layout grid reads them.

#include "platform/controllers/ArrayTableModel.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class BaseFunctionPaneContainerSubViewController;
class CoordinatesSelectionWidget;
class Event;
class QObject;
class ManagedObject;
class Person;
class QWidget;

namespace EditPersonSubViews {

// The pane's object under the key ("personObject", "personEventObject" …), nullptr when it is gone.
ManagedObject *paneObject(const BaseFunctionPaneContainerSubViewController &subView, const QString &key);
Person *panePerson(const BaseFunctionPaneContainerSubViewController &subView);

// Binds the field (a line edit, or a combo box's line edit) to the object's key; without an object
// the field is disabled.
void bindField(QWidget *field, ManagedObject *object, const QString &key);

// The coordinates picker of an event's place: made on first use (owned by owner, committing through
// commit), then given the event's place and country up to their first commas and shown at the view.
void showCoordinatePicker(CoordinatesSelectionWidget *&picker, QObject *owner, Event *event,
                          QWidget *attachedTo, std::function<void()> commit);
// Stores the picker's chosen candidate on the event (nothing without one), copied to the events of
// the same place and country when the user setting asks for that.
void storePickedCoordinate(const CoordinatesSelectionWidget *picker, Event *event);

// The columns the event lists of persons and families share, the type chosen in the list; the icon
// column under the header image of the events' kind.
QList<ArrayTableModel::Column> eventColumns(const char *iconHeaderImage);

// The size strings of "minFrameSize" and "maxFrameSize"; a height of 0 leaves the height free.
QString sizeString(double width, double height);
// Fixed height, any width of at least minWidth.
QString unlimitedWidthSizeString(double height);
// No limit in either direction.
QString unlimitedSizeString();

} // namespace EditPersonSubViews
