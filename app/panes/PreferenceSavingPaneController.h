#pragma once
// Root of the pane and sub-view controllers: every key a controller class does not define is a
// persistent preference. Reading it answers the instance's cached value, else the user setting
// "<nameForSavingPreferences>_<key>", else the class default (defaults are never written); writing
// stores it in the user settings and the cache, tells observers of the short key and then the
// controller. The cache is never refreshed from the settings: another instance's later writes are
// seen only by keys this one has not read yet.

#include "platform/store/KeyValueCoding.h"

#include <QObject>
#include <QVariantMap>

class UserDefaults;

class PreferenceSavingPaneController : public QObject, public KeyValueCoding {
    Q_OBJECT
public:
    PreferenceSavingPaneController();
    ~PreferenceSavingPaneController() override;

    // Key-value access. Subclasses answer the keys they define and pass the others to the base,
    // which treats them as preferences.
    QVariant valueForKey(const QString &key) const override;
    virtual void setValueForKey(const QVariant &value, const QString &key);

    // The preference read and write; an empty key reads nothing and writes nothing.
    QVariant valueForUndefinedKey(const QString &key) const;
    void setValueForUndefinedKey(const QVariant &value, const QString &key);

    // "%@_%@" of nameForSavingPreferences and the key.
    virtual QString globalKeyForKey(const QString &key) const;
    // The class's prefix of its settings: the class name unless a class versions its stored state.
    virtual QString nameForSavingPreferences() const;
    // The object's class name, without namespaces.
    QString className() const;
    // The store of a preference: always the standard user settings.
    UserDefaults &dictionaryForKey(const QString &key) const;
    // The class default of a preference; none in the base. Subclasses end with the base's answer.
    virtual QVariant defaultValueForKey(const QString &key) const;
    // After every preference write; nothing in the base.
    virtual void preferenceValueForKeyHasBeenChanged(const QString &key);

    // Controls bound to preference keys are live only between these two.
    void enableUIBindings();
    void disableUIBindings();
    bool uiBindingsEnabled() const { return m_uiBindingsEnabled; }

Q_SIGNALS:
    void valueForKeyWillChange(const QString &key);
    void valueForKeyDidChange(const QString &key);
    void uiBindingsChanged(bool enabled);

private:
    mutable QVariantMap m_localPreferencesCache;
    bool m_uiBindingsEnabled = false;
};
