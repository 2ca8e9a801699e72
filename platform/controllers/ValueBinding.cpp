/*
 * Keeps a list of bound objects with one key-path observer for each, and turns observer callbacks
 * and selection changes into the single valueChanged signal. Both bind calls start from unbind()
 * and end in rebind(), the one place where observers are made. state() and value() keep no cache:
 * they read the objects again at each call. setValue() goes the other way, through the reverse
 * transformer and the setter of each object.
 */
#include "platform/controllers/ValueBinding.h"

#include "platform/controllers/ArrayController.h"
#include "platform/controllers/KeyPathObserver.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

ValueBinding::ValueBinding(QObject *parent) : QObject(parent) {}

ValueBinding::~ValueBinding() = default;

void ValueBinding::bindToSelection(ArrayController *controller, const QString &keyPath)
{
    // The old selection connection has to go first; otherwise the earlier controller would still
    // trigger rebind() for the new binding.
    unbind();
    m_controller = controller;
    m_keyPath = keyPath;
    if (controller) {
        m_selectionConnection = connect(controller, &ArrayController::selectionChanged, this, [this] {
            rebind();
            Q_EMIT valueChanged();
        });
        // A removed selected object leaves the selection with the signal above; a rearranged list
        // may keep the same selection, which then needs no new watch.
    }
    rebind();
    Q_EMIT valueChanged();
}

void ValueBinding::bindToObject(ManagedObject *object, const QString &keyPath)
{
    unbind();
    m_keyPath = keyPath;
    if (object)
        m_objects.append(object);
    rebind();
    Q_EMIT valueChanged();
}

void ValueBinding::unbind()
{
    disconnect(m_selectionConnection);
    m_controller = nullptr;
    m_observers.clear();
    m_objects.clear();
}

void ValueBinding::setValueTransformerName(const QString &name)
{
    m_transformerName = name;
    Q_EMIT valueChanged();
}

void ValueBinding::rebind()
{
    m_observers.clear();
    // With a controller the list is taken anew from its selection; without one it stays as
    // bindToObject() filled it.
    if (m_controller)
        m_objects = m_controller->selectedObjects();
    for (ManagedObject *object : std::as_const(m_objects)) {
        auto observer = std::make_unique<KeyPathObserver>();
        observer->observe(object, m_keyPath, [this] { Q_EMIT valueChanged(); });
        m_observers.push_back(std::move(observer));
    }
}

QVariant ValueBinding::rawValue(const ManagedObject *object) const
{
    // A deleted object reads as nil, so next to an object that has a value it makes the state
    // MultipleValues.
    return object->isDeleted() ? QVariant() : object->valueForKeyPath(m_keyPath);
}

ValueBinding::State ValueBinding::state() const
{
    if (m_objects.isEmpty())
        return State::NoSelection;
    const QVariant first = rawValue(m_objects.front());
    for (qsizetype i = 1; i < m_objects.size(); ++i) {
        // Raw values are compared, before any transformer: two values that would be shown alike
        // still count as different.
        if (rawValue(m_objects.at(i)) != first)
            return State::MultipleValues;
    }
    return State::Single;
}

QVariant ValueBinding::value() const
{
    if (state() != State::Single)
        return {};
    const QVariant value = rawValue(m_objects.front());
    if (m_transformerName.isEmpty())
        return value;
    const ValueTransformer *transformer = ValueTransformer::valueTransformerForName(m_transformerName);
    return transformer ? transformer->transformedValue(value) : value;
}

Result<void> ValueBinding::setValue(const QVariant &value)
{
    if (m_objects.isEmpty())
        return success();
    QVariant stored = value;
    if (!m_transformerName.isEmpty()) {
        const ValueTransformer *transformer = ValueTransformer::valueTransformerForName(m_transformerName);
        if (!transformer || !transformer->allowsReverseTransformation())
            return Error{
                QStringLiteral("The value transformer \"%1\" cannot convert back").arg(m_transformerName)};
        stored = transformer->reverseTransformedValue(value);
    }
    Result<void> outcome = success();
    ObjectContext *context = nullptr;
    // Should a setter lead to a selection change, rebind() replaces m_objects during the loop; the
    // copy keeps the iteration valid.
    const QList<ManagedObject *> objects = m_objects;
    for (ManagedObject *object : objects) {
        if (object->isDeleted())
            continue;
        context = object->context();
        Result<void> result = object->setValueForKeyPath(m_keyPath, stored);
        // Only the first error is kept, and the loop goes on, so the remaining objects are still
        // written after a refusal.
        if (!result.ok() && outcome.ok())
            outcome = std::move(result);
    }
    if (context)
        context->processPendingChanges();
    return outcome;
}
