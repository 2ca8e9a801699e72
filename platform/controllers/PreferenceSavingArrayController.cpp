/*
 * Carries the sort order between the controller and the user settings. On the way out each
 * descriptor becomes an ArchivedSortDescriptor, with its comparison written as a selector name; on
 * the way in the list is checked element by element and turned back. Both directions first make
 * sure that the archive registry knows the class. Setting a key that is not empty reads the
 * settings, and saveToUserDefaults, which the destructor also calls, writes them.
 */
#include "platform/controllers/PreferenceSavingArrayController.h"

#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// A sort descriptor as a variant the archive codec can carry.
struct ArchivedSortDescriptor {
    QString key;
    bool ascending = true;
    // A name from the selectors table when written; text read from an archive may be some other
    // string.
    QString selector;
};

} // namespace

// The macro specializes a Qt template and has to stand at global scope, so the unnamed namespace
// closes before it and opens again after it.
Q_DECLARE_METATYPE(ArchivedSortDescriptor)

namespace {

// Searched in both directions, so a changed selector text would make orders stored under the old
// text read back as Compare.
const struct {
    SortDescriptor::Comparison comparison;
    const char *selector;
} selectors[] = {
    {SortDescriptor::Comparison::Compare, "compare:"},
    {SortDescriptor::Comparison::CaseInsensitiveCompare, "caseInsensitiveCompare:"},
    {SortDescriptor::Comparison::LocalizedCompare, "localizedCompare:"},
    {SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare, "localizedCaseInsensitiveCompare:"},
};

void registerSortDescriptorClass()
{
    // The initializer of a local static runs once per process, so the class is registered at the
    // first call and later calls do nothing.
    [[maybe_unused]] static const bool registered = [] {
        ArchivedClass archived;
        archived.className = QStringLiteral("NSSortDescriptor");
        archived.valueTypes = {QMetaType::fromType<ArchivedSortDescriptor>()};
        archived.encode = [](const QVariant &value, KeyedArchiver &coder) {
            const auto descriptor = value.value<ArchivedSortDescriptor>();
            coder.encodeString(QStringLiteral("NSKey"), descriptor.key);
            coder.encodeBool(QStringLiteral("NSAscending"), descriptor.ascending);
            coder.encodeString(QStringLiteral("NSSelector"), descriptor.selector);
        };
        archived.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
            const Result<QString> key = coder.decodeString(QStringLiteral("NSKey"));
            if (!key)
                return Error{key.error()};
            // An archive without NSAscending reads as ascending, and one without NSSelector as
            // "compare:". A key that is present but fails to decode is an error instead.
            ArchivedSortDescriptor descriptor{*key, true, QStringLiteral("compare:")};
            if (coder.containsValue(QStringLiteral("NSAscending"))) {
                const Result<bool> ascending = coder.decodeBool(QStringLiteral("NSAscending"));
                if (!ascending)
                    return Error{ascending.error()};
                descriptor.ascending = *ascending;
            }
            if (coder.containsValue(QStringLiteral("NSSelector"))) {
                const Result<QString> selector = coder.decodeString(QStringLiteral("NSSelector"));
                if (!selector)
                    return Error{selector.error()};
                descriptor.selector = *selector;
            }
            return QVariant::fromValue(descriptor);
        };
        KeyedArchiveRegistry::shared().registerClass(std::move(archived));
        return true;
    }();
}

} // namespace

PreferenceSavingArrayController::PreferenceSavingArrayController(QObject *parent) : ArrayController(parent)
{
    registerSortDescriptorClass();
}

PreferenceSavingArrayController::~PreferenceSavingArrayController()
{
    // The base class, which holds the descriptors, is still whole while this body runs.
    saveToUserDefaults();
}

QByteArray PreferenceSavingArrayController::archivedSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    registerSortDescriptorClass();
    QVariantList list;
    for (const SortDescriptor &descriptor : descriptors) {
        // Stays in place for a comparison that the table does not list.
        QString selector = QStringLiteral("compare:");
        for (const auto &entry : selectors) {
            if (entry.comparison == descriptor.comparison())
                selector = QString::fromLatin1(entry.selector);
        }
        list.append(QVariant::fromValue(
            ArchivedSortDescriptor{descriptor.keyPath(), descriptor.ascending(), selector}));
    }
    return KeyedArchiver::archivedDataWithRootObject(list);
}

Result<QList<SortDescriptor>>
PreferenceSavingArrayController::unarchivedSortDescriptors(const QByteArray &data)
{
    registerSortDescriptorClass();
    const Result<QVariant> root =
        KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSSortDescriptor")});
    if (!root)
        return Error{root.error()};
    if (root->userType() != QMetaType::QVariantList)
        return Error{QStringLiteral("The stored sort order is not a list")};
    QList<SortDescriptor> descriptors;
    // One foreign element rejects the whole list, so no partial order comes back.
    for (const QVariant &element : root->toList()) {
        if (element.userType() != qMetaTypeId<ArchivedSortDescriptor>())
            return Error{QStringLiteral("The stored sort order holds something other than sort descriptors")};
        const auto archived = element.value<ArchivedSortDescriptor>();
        // An unknown selector is no error: a descriptor stored with "other:" keeps its key and
        // direction and sorts by Compare.
        SortDescriptor::Comparison comparison = SortDescriptor::Comparison::Compare;
        for (const auto &entry : selectors) {
            if (archived.selector == QLatin1StringView(entry.selector))
                comparison = entry.comparison;
        }
        descriptors.append(SortDescriptor(archived.key, archived.ascending, comparison));
    }
    return descriptors;
}

void PreferenceSavingArrayController::setKeyForSavingUserDefaults(const QString &key)
{
    // Set before the check, so an empty key turns saving off. Nothing is written here under the
    // key that was set before.
    m_key = key;
    if (key.isEmpty())
        return;
    const QByteArray data = UserDefaults::standard().data(key);
    if (data.isEmpty())
        return;
    const Result<QList<SortDescriptor>> stored = unarchivedSortDescriptors(data);
    if (stored && !stored->isEmpty())
        setSortDescriptors({stored->front()});
}

void PreferenceSavingArrayController::saveToUserDefaults() const
{
    if (!m_key.isEmpty())
        UserDefaults::standard().setValue(m_key, archivedSortDescriptors(sortDescriptors()));
}
