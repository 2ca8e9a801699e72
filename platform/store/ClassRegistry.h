#pragma once
// The class registry's entry points for the context, defined in ManagedObject.cpp beside the
// registry they read. Not for other code.

#include "platform/store/ManagedObject.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The factory registered for the class; an empty one for none.
ManagedObject::Factory registeredFactory(const QString &className);
// The registered factory itself (nullptr for none), valid while registeredClassGeneration stays.
const ManagedObject::Factory *registeredFactoryPointer(const QString &className);
// Change with every registered class and with every registered dependency.
int registeredClassGeneration();
int registeredDependencyGeneration();
// The dependent key paths registered for the class (nullptr for none).
const std::vector<std::pair<QString, QStringList>> *registeredDependencies(const QString &className);
