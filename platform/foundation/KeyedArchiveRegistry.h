#pragma once
// The classes a keyed archive holds beyond the standard plist types (dictionaries, arrays,
// strings, numbers, booleans, data, dates). Each names its "$classname" and "$classes", the
// value types it encodes, and a callback each way working on the archiver or unarchiver as coder.
//
// Built in: QColor as "NSColor", QFont as "NSFont", QRectF, QPointF and QSizeF as "NSValue".
// Other subsystems register theirs once at start-up; lookups are safe from any thread.

#include "platform/foundation/Result.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class KeyedArchiver;
class KeyedUnarchiver;

struct ArchivedClass {
    QString className;
    // Written to "$classes" after the class name, most derived first.
    QStringList superclasses = {QStringLiteral("NSObject")};
    // The value types encode handles; a decode may answer any of them.
    QList<QMetaType> valueTypes;
    // Writes the keys of one value; it reports a value it cannot write with coder.fail().
    std::function<void(const QVariant &value, KeyedArchiver &coder)> encode;
    // Reads the keys of the object being decoded back into a value.
    std::function<Result<QVariant>(KeyedUnarchiver &coder)> decode;

    QStringList classes() const { return QStringList{className} + superclasses; }
};

class KeyedArchiveRegistry final {
public:
    // The "$version" every keyed archive carries.
    static constexpr qint64 archiveVersion = 100000;

    static KeyedArchiveRegistry &shared();

    // Replaces an earlier class of the same name and takes over its value types.
    void registerClass(ArchivedClass archivedClass);

    // Null when nothing is registered under the name or for the type.
    std::shared_ptr<const ArchivedClass> classNamed(const QString &className) const;
    std::shared_ptr<const ArchivedClass> classForType(QMetaType type) const;
    QStringList classNames() const;

private:
    KeyedArchiveRegistry();
    void registerBuiltInClasses();

    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<const ArchivedClass>> m_byName;
    QHash<int, std::shared_ptr<const ArchivedClass>> m_byType;
};
