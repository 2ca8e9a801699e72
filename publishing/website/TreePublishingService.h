#pragma once
// The maker's tree publishing service: the requests the account, manage and upload panes send and
// how their replies read. Every address is formed from the setting "WebServiceBaseURL" (scheme and
// host, no trailing slash); an empty setting means no request.
//
// Every request is a POST to "<base>/<request>". Its values travel form-encoded in the body, never
// in the address, so the password stays out of server and proxy logs, and "&" or "=" in a value is
// data. The two uploads carry the zipped site or the person index as their body instead: their
// user and tree names go in the query and the password in the Authorization header (Basic).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class Person;

namespace TreePublishingService {

inline QString baseUrlKey()
{
    return QStringLiteral("WebServiceBaseURL");
}
// The setting's value; empty when there is no service.
QString baseUrl();

struct Request {
    QUrl url;
    QByteArray body; // form-encoded values; empty for the uploads (their body is the data)
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutMs = 60000;
};

// Values in application/x-www-form-urlencoded form, in the order given.
QByteArray formEncoded(const QList<QPair<QString, QString>> &values);

Request checkUser(const QString &userName, const QString &password);
// The user name as typed; the request trims it.
Request createUser(const QString &userName, const QString &password);
Request listTrees(const QString &userName, const QString &password);
Request deleteTree(const QString &userName, const QString &password, const QString &treeName);
// Create tree or, with replace, change tree; an empty view password sends none.
Request createOrChangeTree(bool replace, const QString &userName, const QString &password,
                           const QString &treeName, bool isPublic, const QString &viewPassword);
// The body is the zip, streamed; Content-Length its size.
Request uploadTree(const QString &userName, const QString &password, const QString &treeName, qint64 length);
Request uploadTreeInfo(const QString &userName, const QString &password, const QString &treeName,
                       qint64 length);

// The leading decimal integer of a reply (white space before it skipped, an optional sign); 0
// without digits.
qint64 integerValue(const QByteArray &reply);
// A reply of at most 4 characters reading as 0.
bool isErrorReply(const QByteArray &reply);
// The tree records of a list-trees reply (a property list whose "trees" is an array of
// dictionaries); nothing for an error reply or one that does not read.
std::optional<QList<QVariantMap>> treesFromReply(const QByteArray &reply);

// "<base>/<user>/<tree>/", escaped as URLs need; its start page adds "index.html".
QUrl publicAddress(const QString &userName, const QString &treeName);
QUrl startPageAddress(const QString &userName, const QString &treeName);

// The dates of the person index: ISO 8601 days ("1901-02-03").
QString dateString(const QDateTime &date);
// The person index, as UTF-8 text with lines ended by "\r": first name, last name, the places and
// dates known, an empty line. Persons without a first name, a last name or a birth date text are
// left out, and with hideLiving the living.
QByteArray personIndex(const QList<Person *> &persons, bool hideLiving);

} // namespace TreePublishingService
