#pragma once
// The user's settings: typed values by key, stored with QSettings in an INI file, over a layer of
// registered defaults that live only in memory. Observers of one key hear of every change of the
// key's effective value made through this object, whoever in the program makes it.
//
// Keys are arbitrary strings; each is percent-encoded before it reaches QSettings, so "/", "\\" and
// "%" neither make groups nor collide with another key. Values keep their exact type across a
// round trip: QString, QStringList, bool, int, uint, qint64, quint64, float, double, QDateTime,
// QByteArray, and QVariantList / QVariantMap nesting any of these. Setting a value of another type is
// refused with a warning and changes nothing. A stored entry that cannot be decoded (a damaged or
// hand-edited file) is treated as absent.
//
// Main thread only.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

class QDateTime;
class QSettings;

class UserDefaults final {
public:
    using Token = quint64;
    using Handler = std::function<void(const QString &key)>;

    // The process-wide settings in "<config folder>/Arborly/Arborly.conf".
    static UserDefaults &standard();
    static QString standardFilePath();

    // Settings stored in the INI file at filePath (created on the first write).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const;

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString &key) const;

    // Typed views of value(); a value of another type answers the empty value of the type.
    // Numbers convert among each other; integer(), number() and boolean() also read numeric
    // strings, boolean() also "YES"/"true" (any case).
    QString string(const QString &key) const;
    qint64 integer(const QString &key) const;
    double number(const QString &key) const;
    bool boolean(const QString &key) const;
    QDateTime date(const QString &key) const;
    QByteArray data(const QString &key) const;
    QVariantList array(const QString &key) const; // also a stored QStringList
    QVariantMap dictionary(const QString &key) const;

    // Whether a value is stored for the key; registered defaults do not count.
    bool hasValue(const QString &key) const;

    // Stores the value; an invalid QVariant removes the key. An empty key or a value of a type
    // that cannot be stored is refused with a warning.
    void setValue(const QString &key, const QVariant &value);
    // Stores the value only when nothing is stored for the key yet.
    void setValueIfAbsent(const QString &key, const QVariant &value);
    void removeValue(const QString &key);

    // Adds to the registered defaults (replacing those of the same keys); nothing is stored.
    void registerDefaults(const QVariantMap &defaults);

    // Calls handler(key) after each change of the key's effective value. Removing or adding
    // observers from inside a handler is safe. Answers a token for removeObserver (never 0).
    Token observe(const QString &key, Handler handler);
    void removeObserver(Token token);
    // How many observers the key has: tells whether whoever observed it stopped.
    int observerCount(const QString &key) const;

    // Writes pending changes to the file and reads changes other processes made to it; observers
    // hear of keys whose effective value changed by that.
    void synchronize();

    // Every stored value by key (registered defaults excluded).
    QVariantMap dictionaryRepresentation() const;

private:
    struct Observer;

    void load();
    void notify(const QStringList &keys);
    QVariant effectiveValue(const QString &key) const;

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_stored;
    QVariantMap m_registered;
    std::map<Token, std::shared_ptr<Observer>> m_observers; // by token: in registration order
    Token m_nextToken = 1;
};
