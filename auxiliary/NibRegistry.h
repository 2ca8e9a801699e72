#pragma once
// Interface files built in code. Each interface-file name ("PreferencePaneGeneral.nib") maps to a
// builder: a function that creates the widgets for an owner, connects them to it and answers the
// top-level widget, which the caller then owns. Main thread only.

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace NibRegistry {

using Builder = std::function<QWidget *(QObject *owner)>;

// Makes `builder` the one for `name`, replacing an earlier one.
void registerNib(const QString &name, Builder builder);
// Registers only when the name has no builder yet; answers whether it registered.
bool registerNibIfAbsent(const QString &name, Builder builder);
void unregisterNib(const QString &name);

// The builder of the name; an empty function when there is none.
Builder builderForNib(const QString &name);

// Builds the interface of the name for the owner; nullptr when the name has no builder or the
// builder built nothing.
QWidget *instantiate(const QString &name, QObject *owner);

} // namespace NibRegistry
