#pragma once
// The widget-free half of a field bound to a key path: either of one object, or of whatever an
// ArrayController has selected ("man.fullName" of the selected family). It watches the whole path
// of every bound object and says valueChanged when any part of it changes, when the selection
// changes, or when a bound object goes. Writing sets the value on every bound object through the
// observed setter, as one change.
//
// Neither the controller nor the objects are owned.

#include "platform/foundation/Result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class ArrayController;
class KeyPathObserver;
class ManagedObject;

class ValueBinding final : public QObject {
    Q_OBJECT
public:
    enum class State {
        NoSelection,    // nothing bound
        Single,         // one object, or several whose values agree
        MultipleValues, // several objects whose values differ
    };

    explicit ValueBinding(QObject *parent = nullptr);
    ~ValueBinding() override;

    void bindToSelection(ArrayController *controller, const QString &keyPath);
    void bindToObject(ManagedObject *object, const QString &keyPath);
    void unbind();
    // A value transformer registered under this name converts for showing and back for writing.
    void setValueTransformerName(const QString &name);

    const QString &keyPath() const { return m_keyPath; }
    QList<ManagedObject *> objects() const { return m_objects; }
    State state() const;
    // The shown value (transformed); nil unless the state is Single.
    QVariant value() const;
    // Writes the value (reverse-transformed) on every bound object and lets the context tell its
    // observers. Fails, with the first refusal's message, when a setter refuses or the
    // transformer cannot convert back; nothing bound succeeds with nothing done.
    Result<void> setValue(const QVariant &value);

Q_SIGNALS:
    void valueChanged();

private:
    void rebind();
    QVariant rawValue(const ManagedObject *object) const;

    QPointer<ArrayController> m_controller;
    QString m_keyPath;
    QString m_transformerName;
    QList<ManagedObject *> m_objects;
    std::vector<std::unique_ptr<KeyPathObserver>> m_observers;
    QMetaObject::Connection m_selectionConnection;
};
