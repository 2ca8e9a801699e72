/*
 * Keeps typed settings in memory over an INI file. Reads go through effectiveValue(), which looks
 * in m_stored first and then in m_registered, so they never touch the file. setValue() turns a
 * value into tagged JSON text, decodes it again, keeps the decoded form in m_stored and hands the
 * text to QSettings; load() takes the reverse path for the whole file. Code that changes either
 * layer compares effective values before and after, and calls notify() only once the new state is
 * in place.
 */
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// Each stored entry is one INI string holding compact JSON: ["<type>", payload]. JSON alone would
// lose the difference between int and double, date and string, data and string; the tag keeps it,
// and the strict decoder below turns anything unexpected into "absent" instead of a wrong value.

struct UserDefaults::Observer {
    QString key;
    Handler handler;
    // Cleared by removeObserver(), because a snapshot inside notify() may still hold this observer
    // after it has left m_observers.
    bool active = true;
};

namespace {

// "%" is not in the set, so encodeKey() escapes it too: "a%b" becomes "a%25b". Without that, a
// literal percent sign could be mistaken for an escape when decoding.
bool isKeyByte(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

// "%" + two upper-case hex digits for every UTF-8 byte outside [A-Za-z0-9_.-]; the result holds no
// "/" or "\\", so QSettings never sees a group, and decoding is the exact inverse.
QString encodeKey(const QString &key)
{
    static const char hex[] = "0123456789ABCDEF";
    // Escaping works on bytes, not characters: "a/é" is 61 2F C3 A9 in UTF-8 and becomes
    // "a%2F%C3%A9".
    const QByteArray utf8 = key.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        // char may be signed, and a byte such as 0xC3 would then be negative and give a negative
        // index into hex below.
        const auto c = static_cast<uchar>(ch);
        if (isKeyByte(c)) {
            out += QLatin1Char(ch);
        } else {
            out += u'%';
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

// Lower-case digits answer -1 because encodeKey() writes upper case only; "%2f" is therefore
// refused while "%2F" is read.
int upperHexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The key an encoded name stands for; nothing for a name this encoder would not have written
// (a foreign or hand-edited entry), so that two names never decode to the same key.
std::optional<QString> decodeKey(const QString &name)
{
    QByteArray utf8;
    utf8.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'%') {
            // Both digits must be present: "%2F" has size 3 and passes at i = 0, while "%2" has
            // size 2 and is refused before name[i + 2] is read.
            if (i + 2 >= name.size())
                return std::nullopt;
            const int high = upperHexValue(name[i + 1]);
            const int low = upperHexValue(name[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            utf8 += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own increment then moves past the last of them.
            i += 2;
        } else if (c.unicode() < 0x80 && isKeyByte(static_cast<uchar>(c.unicode()))) {
            // The test against 0x80 comes before the narrowing cast in the condition; otherwise
            // U+0141 would be cut to 0x41 and pass as "A".
            utf8 += static_cast<char>(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    QString key = QString::fromUtf8(utf8);
    // Encoding again catches names the scan accepts but encodeKey() never writes. "%41" decodes to
    // "A", which encodes as plain "A"; "%FF" is not valid UTF-8, turns into U+FFFD and encodes as
    // "%EF%BF%BD".
    if (key.isEmpty() || encodeKey(key) != name)
        return std::nullopt;
    return key;
}

// Bool is not counted as a number, so integer(), number() and boolean() test for it separately,
// and string() answers an empty string for it.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// decodeValue() insists on exactly these two elements for every tag except "null", which stands
// alone.
QJsonArray tagged(const QString &tag, const QJsonValue &payload)
{
    return QJsonArray{tag, payload};
}

// Gives the shortest text that parses back to the same double. As text it can also carry infinity
// and NaN, which JSON numbers cannot express.
QString realText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Recurses into lists and maps. One item of an unsupported type makes the whole value fail, so a
// container is never stored with parts left out. A new type needs a branch here and a matching one
// in decodeValue().
std::optional<QJsonValue> encodeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        // Matters only inside lists and maps: setValue() treats an invalid value as a removal, and
        // decodeEntry() refuses a bare null.
        return QJsonArray{QStringLiteral("null")};
    case QMetaType::QString:
        return tagged(QStringLiteral("string"), value.toString());
    case QMetaType::QStringList:
        return tagged(QStringLiteral("strings"), QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::Bool:
        return tagged(QStringLiteral("bool"), value.toBool());
    case QMetaType::Int:
        return tagged(QStringLiteral("int"), value.toInt());
    case QMetaType::UInt:
        // A double holds every 32-bit unsigned value exactly, including those above the int range.
        return tagged(QStringLiteral("uint"), static_cast<double>(value.toUInt()));
    case QMetaType::LongLong:
        // Written as text because a double is exact for integers only up to 2^53: 9007199254740993
        // would become 9007199254740992.
        return tagged(QStringLiteral("int64"), QString::number(value.toLongLong()));
    case QMetaType::ULongLong:
        return tagged(QStringLiteral("uint64"), QString::number(value.toULongLong()));
    case QMetaType::Float:
        // Widening a float to double is exact, so 0.1f is written as 0.10000000149011612 and
        // narrows back to the same float.
        return tagged(QStringLiteral("float"), realText(value.toFloat()));
    case QMetaType::Double:
        return tagged(QStringLiteral("double"), realText(value.toDouble()));
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // An invalid date is stored as an empty string, which decodeValue() turns back into an
        // invalid QDateTime.
        return tagged(QStringLiteral("date"), date.isValid() ? date.toString(Qt::ISODateWithMs) : QString());
    }
    case QMetaType::QByteArray:
        return tagged(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QVariantList: {
        QJsonArray items;
        for (const QVariant &item : value.toList()) {
            std::optional<QJsonValue> encoded = encodeValue(item);
            if (!encoded)
                return std::nullopt;
            // Each item carries its own tag, so a list of 1 and "a" becomes
            // ["array",[["int",1],["string","a"]]].
            items.append(*encoded);
        }
        return tagged(QStringLiteral("array"), items);
    }
    case QMetaType::QVariantMap: {
        QJsonObject entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            std::optional<QJsonValue> encoded = encodeValue(it.value());
            if (!encoded)
                return std::nullopt;
            // Keys of nested maps stay as they are; only top-level keys become QSettings names and
            // need encodeKey().
            entries.insert(it.key(), *encoded);
        }
        return tagged(QStringLiteral("dict"), entries);
    }
    default:
        return std::nullopt;
    }
}

// Accepts only a JSON string, as realText() produces. Text that is not a number, or that overflows
// a double such as "1e999", answers nothing.
std::optional<double> realFromText(const QJsonValue &payload)
{
    if (!payload.isString())
        return std::nullopt;
    bool ok = false;
    const double value = payload.toString().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A JSON number that is an integer in [low, high].
std::optional<double> integralNumber(const QJsonValue &payload, double low, double high)
{
    if (!payload.isDouble())
        return std::nullopt;
    const double value = payload.toDouble();
    // 3.5 fails because its truncation is 3. The range test keeps the callers' casts defined:
    // 2147483648 is refused for int but accepted for uint.
    if (value != std::trunc(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

// Mirrors encodeValue() branch by branch. Each branch checks the payload's JSON type first,
// because the QJsonValue accessors answer a default such as "" or false on a mismatch, which would
// pass for a real value.
std::optional<QVariant> decodeValue(const QJsonValue &json)
{
    if (!json.isArray())
        return std::nullopt;
    const QJsonArray entry = json.toArray();
    if (entry.isEmpty() || !entry.at(0).isString())
        return std::nullopt;
    const QString tag = entry.at(0).toString();
    // Success here is an engaged optional holding an invalid QVariant, which is distinct from the
    // empty optional that means failure.
    if (tag == u"null")
        return entry.size() == 1 ? std::optional<QVariant>(QVariant()) : std::nullopt;
    if (entry.size() != 2)
        return std::nullopt;
    const QJsonValue payload = entry.at(1);

    if (tag == u"string") {
        if (!payload.isString())
            return std::nullopt;
        return QVariant(payload.toString());
    }
    if (tag == u"strings") {
        if (!payload.isArray())
            return std::nullopt;
        QStringList strings;
        for (const QJsonValue &item : payload.toArray()) {
            if (!item.isString())
                return std::nullopt;
            strings << item.toString();
        }
        return QVariant(strings);
    }
    if (tag == u"bool") {
        if (!payload.isBool())
            return std::nullopt;
        return QVariant(payload.toBool());
    }
    if (tag == u"int") {
        const auto number =
            integralNumber(payload, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return number ? std::optional<QVariant>(QVariant(static_cast<int>(*number))) : std::nullopt;
    }
    if (tag == u"uint") {
        const auto number = integralNumber(payload, 0, std::numeric_limits<uint>::max());
        return number ? std::optional<QVariant>(QVariant(static_cast<uint>(*number))) : std::nullopt;
    }
    if (tag == u"int64" || tag == u"uint64") {
        if (!payload.isString())
            return std::nullopt;
        bool ok = false;
        const QString text = payload.toString();
        // Only the chosen conversion runs, so ok belongs to it. It is false for stray characters
        // and overflow: "9223372036854775808" fails as int64 but is valid as uint64.
        const QVariant number =
            tag == u"int64" ? QVariant(text.toLongLong(&ok)) : QVariant(text.toULongLong(&ok));
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    if (tag == u"float" || tag == u"double") {
        const auto number = realFromText(payload);
        if (!number)
            return std::nullopt;
        return tag == u"float" ? QVariant(static_cast<float>(*number)) : QVariant(*number);
    }
    if (tag == u"date") {
        if (!payload.isString())
            return std::nullopt;
        const QString text = payload.toString();
        // Must come before parsing: an empty text yields an invalid date, which the check below
        // would reject as damage.
        if (text.isEmpty())
            return QVariant(QDateTime());
        const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        return date.isValid() ? std::optional<QVariant>(QVariant(date)) : std::nullopt;
    }
    if (tag == u"data") {
        if (!payload.isString())
            return std::nullopt;
        // The strict option fails on characters outside Base64; the lenient default skips them and
        // would return different bytes.
        const auto decoded = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    if (tag == u"array") {
        if (!payload.isArray())
            return std::nullopt;
        QVariantList items;
        for (const QJsonValue &item : payload.toArray()) {
            // A nested null decodes successfully and stays in the list, so positions are kept; any
            // item that fails refuses the whole list.
            std::optional<QVariant> decoded = decodeValue(item);
            if (!decoded)
                return std::nullopt;
            items << *decoded;
        }
        return QVariant(items);
    }
    if (tag == u"dict") {
        if (!payload.isObject())
            return std::nullopt;
        QVariantMap entries;
        const QJsonObject object = payload.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            std::optional<QVariant> decoded = decodeValue(it.value());
            if (!decoded)
                return std::nullopt;
            entries.insert(it.key(), *decoded);
        }
        return QVariant(entries);
    }
    return std::nullopt;
}

std::optional<QString> encodeEntry(const QVariant &value)
{
    const std::optional<QJsonValue> json = encodeValue(value);
    if (!json)
        return std::nullopt;
    // Every success of encodeValue() is an array, so toArray() loses nothing. The int 42 becomes
    // ["int",42].
    return QString::fromUtf8(QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact));
}

std::optional<QVariant> decodeEntry(const QVariant &stored)
{
    // QSettings reads an unquoted INI value containing commas as a string list, so a hand-edited
    // entry can arrive as something other than a string.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::optional<QVariant> value = decodeValue(document.array());
    // A top-level ["null"] is refused, because hasValue() would otherwise report a key whose
    // value() is invalid.
    if (!value || !value->isValid())
        return std::nullopt;
    return value;
}

// The same type and value: QVariant's own == calls 1 and true or 1 and 1.0 equal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.metaType() == b.metaType() && a == b;
}

// An unpaired surrogate has no UTF-8 form and would be replaced in encodeKey(), so the key read at
// the next launch would differ from the one set.
bool isUsableKey(const QString &key)
{
    if (key.isEmpty() || !key.isValidUtf16()) {
        qWarning("UserDefaults: refused the key \"%s\" (empty or not valid text)", qPrintable(key));
        return false;
    }
    return true;
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    // Built on the first call, which is also when the file is read; later calls share the same
    // object.
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/Arborly/Arborly.conf");
}

UserDefaults::UserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    // Fills m_stored at once, since no getter falls back to QSettings.
    load();
}

// Defined here because destroying the unique_ptr needs the complete QSettings type, which the
// header only declares.
UserDefaults::~UserDefaults() = default;

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

// Rebuilds m_stored from nothing and tells no observer; synchronize() compares old and new for
// that. Entries that cannot be read are skipped in memory but not removed from QSettings.
void UserDefaults::load()
{
    m_stored.clear();
    const QStringList names = m_settings->allKeys();
    for (const QString &name : names) {
        const std::optional<QString> key = decodeKey(name);
        // A bad name leaves value empty as well, so the single check below covers both failures
        // and makes *key valid to use afterwards.
        const std::optional<QVariant> value = key ? decodeEntry(m_settings->value(name)) : std::nullopt;
        if (!value) {
            qWarning("UserDefaults: ignored the unreadable entry \"%s\" in %s", qPrintable(name),
                     qPrintable(m_settings->fileName()));
            continue;
        }
        m_stored.insert(*key, *value);
    }
}

// A stored value hides the registered one: with 12 registered and 14 stored the answer is 14, and
// 12 again after removal. A key in neither layer gives an invalid QVariant.
QVariant UserDefaults::effectiveValue(const QString &key) const
{
    const auto stored = m_stored.constFind(key);
    if (stored != m_stored.cend())
        return *stored;
    return m_registered.value(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    return effectiveValue(key);
}

QString UserDefaults::string(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString || isNumeric(v))
        return v.toString();
    return {};
}

// Integers are tried before doubles so that large values keep all their digits. Text takes the
// same route: " 42 " gives 42, "1e3" fails as an integer and gives 1000 as a double, and "abc"
// gives 0.
qint64 UserDefaults::integer(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        return v.toLongLong();
    double real = 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 whole = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return whole;
        real = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    } else if (isNumeric(v)) {
        real = v.toDouble();
    } else {
        return 0;
    }
    // Out of range and NaN answer 0 rather than an undefined conversion.
    if (!(real > -9.2e18 && real < 9.2e18))
        return 0;
    // The limit lies just inside 2^63, about 9.223e18, and the negated test also catches NaN,
    // which compares false with everything. The cast drops the fraction: 3.9 gives 3 and -3.9
    // gives -3.
    return static_cast<qint64>(real);
}

double UserDefaults::number(const QString &key) const
{
    const QVariant v = value(key);
    if (isNumeric(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double real = v.toString().trimmed().toDouble(&ok);
        return ok ? real : 0.0;
    }
    return 0.0;
}

bool UserDefaults::boolean(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        // "Yes" and " TRUE " are true by word. Other text counts only as a number, so "2" is true,
        // "0.0" is false, and "no" is false because it does not parse.
        const QString text = v.toString().trimmed();
        if (text.compare(u"yes", Qt::CaseInsensitive) == 0 || text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double real = text.toDouble(&ok);
        return ok && real != 0.0;
    }
    return false;
}

QDateTime UserDefaults::date(const QString &key) const
{
    const QVariant v = value(key);
    // Text is not parsed as a date; only a value stored or registered as QDateTime is returned.
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QByteArray UserDefaults::data(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::array(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return {};
}

QVariantMap UserDefaults::dictionary(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool UserDefaults::hasValue(const QString &key) const
{
    return m_stored.contains(key);
}

// All refusals come before the first change, so a rejected value leaves memory, file and observers
// untouched. Memory and QSettings are both updated before notify(), so a handler reads the new
// value and may itself call setValue().
void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        removeValue(key);
        return;
    }
    if (!isUsableKey(key))
        return;
    const std::optional<QString> entry = encodeEntry(value);
    if (!entry) {
        qWarning("UserDefaults: refused a value of type %s for \"%s\" (not storable)", value.typeName(),
                 qPrintable(key));
        return;
    }
    // Keep what a later launch will read, so this run and the next see the same value.
    const std::optional<QVariant> stored = decodeEntry(*entry);
    if (!stored) {
        qWarning("UserDefaults: refused a value for \"%s\" that does not read back", qPrintable(key));
        return;
    }
    // Must be read before the insert, which replaces the value it is compared with.
    const QVariant before = effectiveValue(key);
    m_stored.insert(key, *stored);
    m_settings->setValue(encodeKey(key), *entry);
    // Storing 5 over a registered default of 5 still writes the entry and makes hasValue() true,
    // but the effective value is unchanged and no observer is called.
    if (!sameValue(before, *stored))
        notify({key});
}

void UserDefaults::setValueIfAbsent(const QString &key, const QVariant &value)
{
    // A registered default does not count as present, so the value is stored over it.
    if (!hasValue(key))
        setValue(key, value);
}

void UserDefaults::removeValue(const QString &key)
{
    // A key that has only a registered default is left alone; removal works on the stored layer.
    if (!m_stored.contains(key))
        return;
    const QVariant before = effectiveValue(key);
    m_stored.remove(key);
    m_settings->remove(encodeKey(key));
    // The key falls back to its default: removing 14 over a default of 12 calls observers,
    // removing 12 over the same default does not.
    if (!sameValue(before, effectiveValue(key)))
        notify({key});
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QStringList changed;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        // For a key with a stored value, before and after are the same, so a new default hidden
        // beneath it is not announced.
        const QVariant before = effectiveValue(it.key());
        m_registered.insert(it.key(), it.value());
        if (!sameValue(before, effectiveValue(it.key())))
            changed << it.key();
    }
    // Called after the loop, so the first handler already sees the complete set of new defaults.
    notify(changed);
}

UserDefaults::Token UserDefaults::observe(const QString &key, Handler handler)
{
    // Tokens count upwards and are not reused, so a stale token cannot remove a newer observer.
    const Token token = m_nextToken++;
    m_observers.emplace(token, std::make_shared<Observer>(Observer{key, std::move(handler)}));
    return token;
}

int UserDefaults::observerCount(const QString &key) const
{
    return int(std::count_if(m_observers.begin(), m_observers.end(),
                             [&key](const auto &entry) { return entry.second->key == key; }));
}

// An unknown or already removed token is ignored, so removing twice does no harm.
void UserDefaults::removeObserver(Token token)
{
    const auto it = m_observers.find(token);
    if (it == m_observers.end())
        return;
    // Set before the erase, which drops the map's reference and may destroy the observer.
    it->second->active = false;
    m_observers.erase(it);
}

// Observers are collected anew for each key. One added during a key's round misses that round, but
// can be called for a later key in the same list. Handlers receive only the key, so after a nested
// change they read the current value.
void UserDefaults::notify(const QStringList &keys)
{
    for (const QString &key : keys) {
        // A snapshot, so handlers may add or remove observers; the flag skips those removed meanwhile.
        std::vector<std::shared_ptr<Observer>> targets;
        for (const auto &[token, observer] : m_observers) {
            if (observer->key == key)
                targets.push_back(observer);
        }
        // The shared pointers keep an observer and its handler alive during the call, even when
        // the handler removes itself.
        for (const auto &observer : targets) {
            if (observer->active)
                observer->handler(key);
        }
    }
}

void UserDefaults::synchronize()
{
    // Must come before load(): it writes pending changes and merges in those of other processes,
    // which load() then reads.
    m_settings->sync();
    if (m_settings->status() == QSettings::AccessError)
        qWarning("UserDefaults: could not write %s", qPrintable(m_settings->fileName()));
    // Taken before load() clears m_stored; it is the only record of the earlier state.
    const QVariantMap before = m_stored;
    load();
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = m_stored.constFind(it.key());
        // A key that vanished from the file falls back to its registered default, so it counts as
        // changed only if that default differs from the old stored value.
        const QVariant after = now != m_stored.cend() ? *now : m_registered.value(it.key());
        if (!sameValue(*it, after))
            changed << it.key();
    }
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it) {
        // Keys new to the file had their registered default as effective value until now, so that
        // is the comparison. Skipping keys in before, which the first loop handled, keeps a key
        // from being listed twice.
        if (!before.contains(it.key()) && !sameValue(m_registered.value(it.key()), *it))
            changed << it.key();
    }
    notify(changed);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    return m_stored;
}
