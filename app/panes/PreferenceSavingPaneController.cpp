/*
 * Treats keys as persistent preferences and keeps an instance's view of them in a cache. Reads and
 * writes go through the same virtual globalKeyForKey, so a subclass that changes the prefix moves
 * both together. Writes are framed by the two change signals and end in a hook for the subclass.
 */
#include "app/panes/PreferenceSavingPaneController.h"

#include "platform/foundation/UserDefaults.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

PreferenceSavingPaneController::PreferenceSavingPaneController() = default;
PreferenceSavingPaneController::~PreferenceSavingPaneController() = default;

QVariant PreferenceSavingPaneController::valueForKey(const QString &key) const
{
    return valueForUndefinedKey(key);
}

void PreferenceSavingPaneController::setValueForKey(const QVariant &value, const QString &key)
{
    setValueForUndefinedKey(value, key);
}

QVariant PreferenceSavingPaneController::valueForUndefinedKey(const QString &key) const
{
    if (key.isEmpty())
        return {};
    const auto cached = m_localPreferencesCache.constFind(key);
    if (cached != m_localPreferencesCache.constEnd())
        return *cached;
    const UserDefaults &store = dictionaryForKey(key);
    const QString globalKey = globalKeyForKey(key);
    QVariant value = store.hasValue(globalKey) ? store.value(globalKey) : QVariant();
    if (!value.isValid())
        value = defaultValueForKey(key);
    // A default is cached like a stored value, so a later change in what defaultValueForKey
    // answers is not seen here. A key with no value at all stays uncached and is looked up again
    // next time.
    if (value.isValid())
        m_localPreferencesCache.insert(key, value);
    return value;
}

void PreferenceSavingPaneController::setValueForUndefinedKey(const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return;
    UserDefaults &store = dictionaryForKey(key);
    // The first signal goes out before store or cache changes, the second once both hold the new
    // value; the hook runs after the observers.
    Q_EMIT valueForKeyWillChange(key);
    store.setValue(globalKeyForKey(key), value);
    m_localPreferencesCache.insert(key, value);
    Q_EMIT valueForKeyDidChange(key);
    preferenceValueForKeyHasBeenChanged(key);
}

QString PreferenceSavingPaneController::globalKeyForKey(const QString &key) const
{
    return nameForSavingPreferences() + u'_' + key;
}

QString PreferenceSavingPaneController::nameForSavingPreferences() const
{
    return className();
}

// Inside a base constructor typeid names the base class, so the settings prefix would differ there
// from that of the finished object.
QString PreferenceSavingPaneController::className() const
{
    // The object's own C++ class, also for a subclass that declares no meta-object of its own, and
    // without a namespace, so that the settings keys are "<class>_<key>".
    QString name;
    int status = 0;
    // The returned buffer comes from malloc and must be freed; on failure it is null, which free
    // accepts, and the meta-object's name is used.
    char *demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    if (status == 0 && demangled)
        name = QString::fromLatin1(demangled);
    std::free(demangled);
    if (name.isEmpty())
        name = QString::fromLatin1(metaObject()->className());
    // "app::MapPane" has its last "::" at 3, so mid(5) leaves "MapPane".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

UserDefaults &PreferenceSavingPaneController::dictionaryForKey(const QString &) const
{
    return UserDefaults::standard();
}

QVariant PreferenceSavingPaneController::defaultValueForKey(const QString &) const
{
    return {};
}

void PreferenceSavingPaneController::preferenceValueForKeyHasBeenChanged(const QString &) {}

void PreferenceSavingPaneController::enableUIBindings()
{
    m_uiBindingsEnabled = true;
    Q_EMIT uiBindingsChanged(true);
}

void PreferenceSavingPaneController::disableUIBindings()
{
    m_uiBindingsEnabled = false;
    Q_EMIT uiBindingsChanged(false);
}
