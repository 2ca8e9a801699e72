/*
 * Keeps a table from class name to factory and a separate list of archivable names that have no
 * factory here. Registering a drawable fills the table and also gives the shared keyed archive
 * registry a decoder built on the same factory. Objects are thus made either by name through
 * create() or by the unarchiver through that decoder.
 */
#include "drawing/objects/DrawableRegistry.h"

#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsText.h"
#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Built on first use, so registration works even during static initialisation.
QHash<QString, DrawableRegistry::Factory> &factories()
{
    static QHash<QString, DrawableRegistry::Factory> byName;
    return byName;
}

QStringList &archivableClasses()
{
    static QStringList names;
    return names;
}

} // namespace

void DrawableRegistry::registerClass(const QString &className, Factory factory)
{
    factories().insert(className, factory);
    ArchivedClass archived;
    archived.className = className;
    // The lambda holds its own copies of factory and name, so decoding does not consult the table.
    archived.decode = [factory, className](KeyedUnarchiver &coder) -> Result<QVariant> {
        const GraphicsObjectPtr object = factory();
        if (!object)
            return Error{u"the class %1 made no object"_s.arg(className)};
        if (const Result<void> read = object->readWithCoder(coder); !read)
            return Error{read.error()};
        return QVariant::fromValue(KeyedArchivablePtr(object));
    };
    KeyedArchiveRegistry::shared().registerClass(std::move(archived));
}

QStringList DrawableRegistry::classNames()
{
    return factories().keys();
}

void DrawableRegistry::registerArchivableClass(const QString &className)
{
    if (!archivableClasses().contains(className))
        archivableClasses().append(className);
}

QStringList DrawableRegistry::archiveClassNames()
{
    return classNames() + archivableClasses();
}

GraphicsObjectPtr DrawableRegistry::create(const QString &className)
{
    // An unknown name yields an empty factory, which tests false.
    const Factory factory = factories().value(className);
    if (!factory)
        return nullptr;
    GraphicsObjectPtr object = factory();
    if (object)
        object->prepareForDecoding();
    return object;
}

void DrawableRegistry::registerLibraryClasses()
{
    // The static's initialiser runs on the first call only, so a later call does not overwrite a
    // library class that was replaced in between.
    [[maybe_unused]] static const bool registered = [] {
        registerClass<GraphicsBaseObject>(u"GraphicsBaseObject"_s);
        registerClass<GraphicsBox>(u"GraphicsBox"_s);
        registerClass<GraphicsFramedBox>(u"GraphicsFramedBox"_s);
        registerClass<GraphicsFramedTextBox>(u"GraphicsFramedTextBox"_s);
        registerClass<GraphicsText>(u"GraphicsText"_s);
        registerClass<GraphicsLine>(u"GraphicsLine"_s);
        registerClass<GraphicsConnectionLine>(u"GraphicsConnectionLine"_s);
        return true;
    }();
}
