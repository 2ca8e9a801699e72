#pragma once
// One interface per interface-file name for the life of the program. An interface here is built in
// code: the name ("PathPaneContainerView.nib") maps to the builder registered for it in the
// NibRegistry, which the cache takes at the first request and keeps; each instantiation builds a
// fresh set of widgets for its owner. Main thread only.

#include "auxiliary/NibRegistry.h"

#include <QString>

class QObject;
class QWidget;

// A loaded interface: instantiate it as often as needed.
class Nib final {
public:
    Nib(QString name, NibRegistry::Builder builder);

    QString name() const { return m_name; }
    // The top-level widget built for the owner (the caller owns it); nullptr when the builder
    // built nothing.
    QWidget *instantiate(QObject *owner) const;

private:
    QString m_name;
    NibRegistry::Builder m_builder;
};

class NibCache final {
public:
    // The cached interface of the name, loaded at the first request; nullptr when no builder is
    // registered for it (nothing is cached then, so a later request tries again).
    static const Nib *nibNamed(const QString &name);

    NibCache() = delete;
};
