#pragma once
// The drawable classes a chart archive may create, by their stored class names. The library
// registers its own; the charts register theirs once at start-up. Registering also teaches the
// keyed unarchiver to read the class (make the object with its defaults, then initWithCoder()).
// An archive naming any other class is refused. Main thread only.

#include "drawing/objects/GraphicsBaseObject.h"

#include <QStringList>

#include <functional>

class DrawableRegistry final {
public:
    using Factory = std::function<GraphicsObjectPtr()>;

    DrawableRegistry() = delete;

    // Replaces an earlier class of the same name.
    static void registerClass(const QString &className, Factory factory);
    template <typename T> static void registerClass(const QString &className)
    {
        registerClass(className, [] { return std::make_shared<T>(); });
    }
    static QStringList classNames();
    // A class that is not a drawable but that drawables keep under keys of their own in a chart
    // archive (a chart's record of a picture, say). Whoever defines it registers it with the
    // keyed archive registry (its coding); naming it here lets chart archives hold it. It is
    // never a drawable: an archive whose "objects" holds one is refused as before.
    static void registerArchivableClass(const QString &className);
    // Every class a chart archive may hold: the drawables and the classes above.
    static QStringList archiveClassNames();
    // A new object of the class with its defaults and no layer; null for an unknown name.
    static GraphicsObjectPtr create(const QString &className);

    // The library's six classes; idempotent.
    static void registerLibraryClasses();
};
