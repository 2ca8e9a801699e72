/*
 * Builds the service's requests as plain values and interprets its replies, without touching the
 * network itself. The form requests share formRequest() and the two uploads uploadRequest(); both
 * take their address from addressOf(), which reads the setting afresh. With no service set the URL
 * stays empty, which TreePublishingClient::send() refuses. Replies are first told apart by
 * isErrorReply(), then read as a property list.
 */
#include "publishing/website/TreePublishingService.h"

#include "model/Person.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace TreePublishingService {

namespace {

QUrl addressOf(const QString &request, const QList<QPair<QString, QString>> &query = {})
{
    const QString base = baseUrl();
    if (base.isEmpty())
        return {};
    QUrl url(base + u'/' + request);
    // The query is already percent-encoded, so strict parsing takes it as it is: an "&" inside a
    // tree name arrives as "%26" and does not start a new value.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(formEncoded(query)), QUrl::StrictMode);
    return url;
}

Request formRequest(const QString &request, const QList<QPair<QString, QString>> &values)
{
    Request made;
    made.url = addressOf(request);
    made.body = formEncoded(values);
    made.contentType = "application/x-www-form-urlencoded";
    return made;
}

Request uploadRequest(const QString &request, const QString &userName, const QString &password,
                      const QString &treeName, qint64 length)
{
    Request made;
    made.url = addressOf(request, {{u"username"_s, userName}, {u"treename"_s, treeName}});
    // Basic authorization is the Base64 of "user:password" in UTF-8; user "a" with password "b"
    // gives "Basic YTpi".
    made.headers.append({"Authorization", "Basic " + (userName + u':' + password).toUtf8().toBase64()});
    made.headers.append({"Content-Length", QByteArray::number(length)});
    return made;
}

} // namespace

QString baseUrl()
{
    return UserDefaults::standard().string(baseUrlKey());
}

QByteArray formEncoded(const QList<QPair<QString, QString>> &values)
{
    QByteArray body;
    for (const auto &[key, value] : values) {
        if (!body.isEmpty())
            body += '&';
        // Escaping both sides leaves "&" and "=" free as separators. A space becomes "%20" and a
        // plus sign "%2B", so neither can be mistaken for the other.
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

Request checkUser(const QString &userName, const QString &password)
{
    return formRequest(u"checkuser"_s, {{u"username"_s, userName}, {u"password"_s, password}});
}

Request createUser(const QString &userName, const QString &password)
{
    // Only the name is trimmed; white space in a password is part of it and goes as typed.
    return formRequest(u"createuser"_s, {{u"username"_s, userName.trimmed()}, {u"password"_s, password}});
}

Request listTrees(const QString &userName, const QString &password)
{
    return formRequest(u"listtrees"_s, {{u"username"_s, userName}, {u"password"_s, password}});
}

Request deleteTree(const QString &userName, const QString &password, const QString &treeName)
{
    Request made = formRequest(
        u"deletetree"_s, {{u"username"_s, userName}, {u"password"_s, password}, {u"treename"_s, treeName}});
    // 12,000,000 ms, or 3 hours 20 minutes, in place of the default minute. The client hands this
    // to Qt as a transfer timeout, which runs out when no bytes move for that long.
    made.timeoutMs = 12000 * 1000;
    return made;
}

Request createOrChangeTree(bool replace, const QString &userName, const QString &password,
                           const QString &treeName, bool isPublic, const QString &viewPassword)
{
    QList<QPair<QString, QString>> values{{u"username"_s, userName},
                                          {u"password"_s, password},
                                          {u"treename"_s, treeName},
                                          {u"public"_s, isPublic ? u"1"_s : u"0"_s}};
    if (!viewPassword.isEmpty())
        values.append({u"viewpassword"_s, viewPassword});
    return formRequest(replace ? u"changetree"_s : u"createtree"_s, values);
}

Request uploadTree(const QString &userName, const QString &password, const QString &treeName, qint64 length)
{
    Request made = uploadRequest(u"uploadtree"_s, userName, password, treeName, length);
    made.contentType = "application/zip";
    // 300,000,000 ms, about 83 hours; it still fits the int, whose limit is 2,147,483,647.
    made.timeoutMs = 300000 * 1000;
    return made;
}

Request uploadTreeInfo(const QString &userName, const QString &password, const QString &treeName,
                       qint64 length)
{
    Request made = uploadRequest(u"uploadtreeinfo"_s, userName, password, treeName, length);
    made.contentType = "text/plain; charset=utf-8";
    return made;
}

qint64 integerValue(const QByteArray &reply)
{
    qsizetype at = 0;
    while (at < reply.size() && QChar::isSpace(uchar(reply.at(at))))
        ++at;
    bool negative = false;
    if (at < reply.size() && (reply.at(at) == '-' || reply.at(at) == '+'))
        negative = reply.at(at++) == '-';
    qint64 value = 0;
    while (at < reply.size() && reply.at(at) >= '0' && reply.at(at) <= '9') {
        // Stops adding digits before value * 10 + 9 could overflow; further digits are passed over
        // without changing the value.
        if (value < (std::numeric_limits<qint64>::max() - 9) / 10)
            value = value * 10 + (reply.at(at) - '0');
        ++at;
    }
    return negative ? -value : value;
}

bool isErrorReply(const QByteArray &reply)
{
    // An empty reply counts as an error, as does "0" followed by a line end, or a short word,
    // since no digits read as 0. "12" does not, nor does a longer text that starts with 0.
    return reply.size() <= 4 && integerValue(reply) == 0;
}

std::optional<QList<QVariantMap>> treesFromReply(const QByteArray &reply)
{
    if (isErrorReply(reply))
        return std::nullopt;
    const Result<QVariant> read = PropertyList::fromData(reply);
    if (!read || read->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QList<QVariantMap> trees;
    // A reply without "trees" gives an empty list, not nullopt, so the caller can tell "no trees"
    // from "no answer". Entries that are not dictionaries are skipped.
    for (const QVariant &record : read->toMap().value(u"trees"_s).toList())
        if (record.typeId() == QMetaType::QVariantMap)
            trees.append(record.toMap());
    return trees;
}

QUrl publicAddress(const QString &userName, const QString &treeName)
{
    const QString base = baseUrl();
    if (base.isEmpty())
        return {};
    QUrl url(base);
    // The path is taken decoded and set decoded, so QUrl does the escaping once; mixing the forms
    // would turn "%20" into "%2520". A base without a path starts from "/", giving "/user/tree/".
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + userName + u'/' + treeName + u'/', QUrl::DecodedMode);
    return url;
}

QUrl startPageAddress(const QString &userName, const QString &treeName)
{
    QUrl url = publicAddress(userName, treeName);
    // Setting a path on an empty URL would make it a relative "index.html" that no longer tests as
    // empty.
    if (!url.isEmpty())
        url.setPath(url.path(QUrl::FullyDecoded) + u"index.html"_s, QUrl::DecodedMode);
    return url;
}

QString dateString(const QDateTime &date)
{
    return date.date().toString(Qt::ISODate);
}

QByteArray personIndex(const QList<Person *> &persons, bool hideLiving)
{
    QString index;
    for (const Person *person : persons) {
        const QString first = person->firstName();
        const QString last = person->lastName();
        // The text of the birth date decides whether a person is listed. The birthDate line below
        // needs a date that could be parsed, so a listed person may lack it.
        if (first.isEmpty() || last.isEmpty() || person->birthDate().value_or(QString()).isEmpty())
            continue;
        if (hideLiving && person->isLiving())
            continue;
        index += first + u'\r' + last + u'\r';
        if (const std::optional<QString> place = person->birthPlace(); place && !place->isEmpty())
            index += u"birthPlace="_s + *place + u'\r';
        if (const std::optional<QString> place = person->deathPlace(); place && !place->isEmpty())
            index += u"deathPlace="_s + *place + u'\r';
        if (const QDateTime birth = person->birthDateAsDate(); birth.isValid())
            index += u"birthDate="_s + dateString(birth) + u'\r';
        if (const QDateTime death = person->deathDateAsDate(); death.isValid())
            index += u"deathDate="_s + dateString(death) + u'\r';
        // Closes the record with an empty line: "Ann\rLee\rbirthDate=1901-02-03\r\r".
        index += u'\r';
    }
    return index.toUtf8();
}

} // namespace TreePublishingService
