/*
 * Keeps a report's pictures as bytes under generated addresses and hands them out to the view, to
 * archives and to a self-contained HTML text. addImage fills the table; servedDataForName is the
 * way out for showing and embedding, as it adds the icon fallback and the PNG conversion to the
 * exact lookup of dataForName. Saving goes through providerAsData and encodeWithCoder, reading
 * through providerFromData and the decode function set up by registerArchiveClass, so both sides
 * must agree on the key and the class name.
 */
#include "publishing/reports/ReportViewDataProvider.h"

#include "model/Person.h"
#include "platform/foundation/KeyedArchiveRegistry.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "publishing/reports/DataAdditions.h"

#include <QBuffer>
#include <QUuid>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

const QString dataObjectsKey = u"dataObjects"_s;

// Answers empty bytes when Qt cannot write the image, as with a null one. addImage relies on this
// to store nothing, and servedDataForName to answer empty for bytes that QImage cannot read.
QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

bool isPng(const QByteArray &data)
{
    return data.startsWith("\x89PNG\r\n\x1a\n");
}

} // namespace

ReportViewDataProvider::ReportViewDataProvider(const QHash<QString, QByteArray> &dataObjects)
    : m_dataObjects(dataObjects)
{
}

ReportViewDataProvider::~ReportViewDataProvider() = default;

QString ReportViewDataProvider::addImage(const QImage &image)
{
    QByteArray png = pngOf(image);
    if (png.isEmpty())
        return {};
    // QUuid writes its hex digits in lower case, so this address still matches after a URL parser
    // has lowered the host, which the mixed-case icon addresses do not.
    const QString address = u"arbreportview://"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_dataObjects.insert(address, std::move(png));
    return address;
}

QString ReportViewDataProvider::genderIconURL(bool female) const
{
    return female ? womanGenderIconURL() : manGenderIconURL();
}

QString ReportViewDataProvider::urlLinkForPerson(const Person *) const
{
    return {};
}

// The icon addresses are tested before the table, so an entry stored under one of them is not
// returned here, and each request draws the symbol anew.
QByteArray ReportViewDataProvider::dataForName(const QString &name) const
{
    if (name == manGenderIconURL())
        return pngOf(Person::genderIconForGender(false));
    if (name == womanGenderIconURL())
        return pngOf(Person::genderIconForGender(true));
    return m_dataObjects.value(name);
}

QByteArray ReportViewDataProvider::servedDataForName(const QString &name) const
{
    QByteArray data = dataForName(name);
    if (data.isEmpty()) {
        if (name.compare(manGenderIconURL(), Qt::CaseInsensitive) == 0)
            data = dataForName(manGenderIconURL());
        else if (name.compare(womanGenderIconURL(), Qt::CaseInsensitive) == 0)
            data = dataForName(womanGenderIconURL());
    }
    if (data.isEmpty() || isPng(data))
        return data;
    return pngOf(QImage::fromData(data));
}

QStringList ReportViewDataProvider::archiveClasses() const
{
    return {archiveClassName(), u"NSObject"_s};
}

void ReportViewDataProvider::encodeWithCoder(KeyedArchiver &coder) const
{
    QVariantMap dictionary;
    for (auto it = m_dataObjects.cbegin(); it != m_dataObjects.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    coder.encodeObject(dataObjectsKey, dictionary);
}

void ReportViewDataProvider::registerArchiveClass()
{
    // The static initialiser runs the lambda once per process, so repeated calls from saving and
    // reading register the class a single time.
    static const bool registered = [] {
        ArchivedClass archived;
        archived.className = archiveClassName();
        archived.decode = [](KeyedUnarchiver &coder) -> Result<QVariant> {
            Result<QVariant> dictionary = coder.decodeObject(dataObjectsKey);
            if (!dictionary)
                return Error{dictionary.error()};
            QHash<QString, QByteArray> objects;
            const QVariantMap map = dictionary->toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // One entry of another type makes the whole decoding fail, so a store is not
                // opened with some of its pictures silently missing.
                if (it.value().typeId() != QMetaType::QByteArray)
                    return Error{u"the picture under %1 is not data"_s.arg(it.key())};
                objects.insert(it.key(), it.value().toByteArray());
            }
            return QVariant::fromValue(KeyedArchivablePtr(std::make_shared<ReportViewDataProvider>(objects)));
        };
        KeyedArchiveRegistry::shared().registerClass(std::move(archived));
        return true;
    }();
    Q_UNUSED(registered);
}

QByteArray ReportViewDataProvider::providerAsData() const
{
    registerArchiveClass();
    // The store is archived by value: a copy carries the pictures without tying the archive to this
    // object's lifetime.
    Result<QByteArray> archived = KeyedArchiver::archive(QVariant::fromValue(KeyedArchivablePtr(copy())));
    if (!archived) {
        qWarning().noquote() << "Report pictures not archived:" << archived.error();
        return {};
    }
    return *archived;
}

std::shared_ptr<ReportViewDataProvider> ReportViewDataProvider::providerFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return nullptr;
    registerArchiveClass();
    const Result<QVariant> root = KeyedUnarchiver::unarchiveObjectWithData(data, {archiveClassName()});
    if (!root) {
        qWarning().noquote() << "Report pictures not read:" << root.error();
        return nullptr;
    }
    return std::dynamic_pointer_cast<ReportViewDataProvider>(root->value<KeyedArchivablePtr>());
}

std::shared_ptr<ReportViewDataProvider> ReportViewDataProvider::copy() const
{
    return std::make_shared<ReportViewDataProvider>(m_dataObjects);
}

QString ReportViewDataProvider::htmlWithEmbeddedImages(const QString &html) const
{
    static const QString start = u"src=\"arbreportview://"_s;
    QString embedded = html;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = embedded.indexOf(start, from);
        if (at < 0)
            break;
        const qsizetype identifierStart = at + start.size();
        const qsizetype end = embedded.indexOf(u'"', identifierStart);
        if (end < 0)
            break;
        const QString attribute = embedded.mid(at, end + 1 - at);
        const QString address = u"arbreportview://"_s + embedded.mid(identifierStart, end - identifierStart);
        const QString inlined = u"src=\"data:image/png;base64,"_s +
                                DataAdditions::base64Encoding(servedDataForName(address)) + u'"';
        // With the attribute at position 10, the 21-character prefix puts the identifier at 31; a
        // 36-character identifier ends at 67, and the attribute is 58 characters long. replace
        // swaps every equal attribute in one go, and as this is the first match, none lies before
        // it. The closing quote is part of the match, so a longer address with the same beginning
        // is left alone. The search resumes behind the inserted text, so the Base64 data is not
        // scanned.
        embedded.replace(attribute, inlined);
        from = at + inlined.size();
    }
    return embedded;
}

// The declaration names UTF-8, so the caller has to write the text in that encoding.
QString ReportViewDataProvider::htmlFileText(const QString &html) const
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s +
           u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
           u"\"http://www.w3.org/TR/html4/loose.dtd\">"_s +
           htmlWithEmbeddedImages(html);
}
