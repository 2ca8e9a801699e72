/*
 * Answers the client's requests on the loopback server: a GET reads a file from the temporary site
 * folder, and any other method is a service request named by its path. The handler logs a service
 * request, gives way to a canned reply if the test set one, then gathers the values and checks the
 * account before it touches trees or files. A refusal is a plain "0" in the body. Uploaded zips
 * land in the same folder that GET reads, so a test can fetch a site right after publishing it.
 */
#include "tests/publishing/website/views/PublishingServiceStandIn.h"

#include "platform/foundation/PropertyList.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The status is 200 for refusals too, so the client has to read the body to tell "0" from success.
LoopbackHttpServer::Response text(const QByteArray &body)
{
    return {200, {{"Content-Type", "text/plain"}}, body};
}

QMap<QString, QString> formValues(const QByteArray &encoded)
{
    QMap<QString, QString> values;
    const QUrlQuery query(QString::fromLatin1(encoded));
    // Percent sequences are decoded here, but QUrlQuery leaves a "+" as it is. When a key comes
    // twice, the later value wins.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        values.insert(key, value);
    return values;
}

// Unpacks the zip into the folder; false when it does not read.
bool unzip(const QByteArray &zip, const QString &folder)
{
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    bool ok = archive_read_open_memory(reader, zip.constData(), size_t(zip.size())) == ARCHIVE_OK;
    archive_entry *entry = nullptr;
    while (ok && archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry));
        // An entry name that climbs out of the folder or is absolute fails the whole archive;
        // entries written before it stay on disk.
        if (name.contains(u".."_s) || name.startsWith(u'/')) {
            ok = false;
            break;
        }
        const QString path = QDir(folder).filePath(name);
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            QDir().mkpath(path);
            continue;
        }
        // A zip may hold "images/1.jpg" without an entry for "images/", so the parent folder is
        // made for each file.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            ok = false;
            break;
        }
        char buffer[1 << 15];
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader, buffer, sizeof buffer)) > 0)
            file.write(buffer, read);
    }
    // The early exits use break rather than return so that they pass here and the reader is freed.
    archive_read_free(reader);
    return ok;
}

} // namespace

// The handler captures this and uses the maps and the site folder. The server is declared last in
// the class, so it is built after them and destroyed before them.
PublishingServiceStandIn::PublishingServiceStandIn()
    : m_server([this](const LoopbackHttpServer::Request &request) { return handle(request); })
{
}

QString PublishingServiceStandIn::baseUrl() const
{
    QString url = m_server.url(u"/"_s).toString();
    // The trailing slash goes, so that a path such as "/checkuser" can be appended directly.
    url.chop(1);
    return url;
}

LoopbackHttpServer::Response PublishingServiceStandIn::serve(const QString &path) const
{
    // Without its leading slash the path joins onto the site folder; QDir would return an absolute
    // path unchanged. "/anna/oaks/" becomes "anna/oaks/index.html" in that folder.
    QString local = QDir(m_sites.path()).filePath(path.mid(1));
    if (local.endsWith(u'/'))
        local += u"index.html"_s;
    QFile file(local);
    if (path.contains(u".."_s) || !file.open(QIODevice::ReadOnly))
        return {404, {}, "not found"};
    QByteArray type = "application/octet-stream";
    if (local.endsWith(u".html"_s))
        type = "text/html; charset=utf-8";
    else if (local.endsWith(u".css"_s))
        type = "text/css";
    else if (local.endsWith(u".png"_s))
        type = "image/png";
    return {200, {{"Content-Type", type}}, file.readAll()};
}

LoopbackHttpServer::Response PublishingServiceStandIn::handle(const LoopbackHttpServer::Request &request)
{
    // Recorded before the split by method, so page fetches are listed here although they never
    // reach the log.
    targets.append(QString::fromLatin1(request.target));
    if (request.method == "GET")
        return serve(request.path);
    const QString name = request.path.mid(1);
    log.append(name + u' ' + QString::fromLatin1(request.header("Content-Length")));
    bodyLengths.append(request.body.size());
    // An override still leaves its log entry and body length, but changes no account or tree and
    // leaves lastValues alone.
    if (overrides.contains(name))
        return text(overrides.value(name));

    // The body of these two is the payload itself, so their values come from the query instead of
    // a form.
    const bool upload = name == u"uploadtree"_s || name == u"uploadtreeinfo"_s;
    QMap<QString, QString> values = upload ? QMap<QString, QString>() : formValues(request.body);
    if (upload) {
        for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded))
            values.insert(key, value);
        const QByteArray authorization = request.header("Authorization");
        // Skips the six characters of "Basic "; the prefix itself is checked below, before the
        // decoded text is used.
        const QByteArray credentials = QByteArray::fromBase64(authorization.mid(6));
        // Splits at the first colon, so a password may contain some: "anna:a:b" gives user "anna"
        // and password "a:b".
        const qsizetype colon = credentials.indexOf(':');
        if (!authorization.startsWith("Basic ") || colon < 0 ||
            QString::fromUtf8(credentials.left(colon)) != values.value(u"username"_s))
            return text("0");
        // Puts the password where a form would have it, so the account check below serves both
        // kinds of request.
        values.insert(u"password"_s, QString::fromUtf8(credentials.mid(colon + 1)));
    }
    // Stored before the account check, so a request with a wrong password can be inspected too.
    lastValues.insert(name, values);
    const QString user = values.value(u"username"_s);
    const QString password = values.value(u"password"_s);
    const QString tree = values.value(u"treename"_s);
    // Handled ahead of the account check because the account does not exist yet. Success is "2"
    // here, not "1".
    if (name == u"createuser"_s) {
        if (accounts.contains(user))
            return text("0");
        accounts.insert(user, password);
        return text("2");
    }
    // An unknown user's value() is a default string, so contains() is needed to keep it from
    // matching a request without a password.
    if (!accounts.contains(user) || accounts.value(user) != password)
        return text("0");
    if (name == u"checkuser"_s)
        return text("1");
    if (name == u"listtrees"_s) {
        QVariantList records;
        const QMap<QString, bool> owned = trees.value(user);
        for (auto it = owned.cbegin(); it != owned.cend(); ++it)
            records.append(QVariantMap{{u"treeName"_s, it.key()}, {u"public"_s, it.value() ? 1 : 0}});
        return {200,
                {{"Content-Type", "application/xml"}},
                PropertyList::toData(QVariantMap{{u"trees"_s, records}})};
    }
    if (name == u"deletetree"_s) {
        // remove() returns how many entries went, so an unknown tree gives 0 and is refused before
        // any folder is deleted.
        if (!trees[user].remove(tree))
            return text("0");
        QDir(QDir(m_sites.path()).filePath(user + u'/' + tree)).removeRecursively();
        return text("1");
    }
    if (name == u"createtree"_s || name == u"changetree"_s) {
        const bool exists = trees.value(user).contains(tree);
        if (name == u"createtree"_s && exists)
            return text("0");
        // Replaces the flag of an existing tree for changetree; anything but "1", or no value,
        // makes the tree not public.
        trees[user].insert(tree, values.value(u"public"_s) == u"1"_s);
        return text("1");
    }
    if (name == u"uploadtree"_s) {
        if (!trees.value(user).contains(tree))
            return text("0");
        const QString folder = QDir(m_sites.path()).filePath(user + u'/' + tree);
        // Clears the previous upload first, so pages missing from the new zip are no longer
        // served.
        QDir(folder).removeRecursively();
        return text(unzip(request.body, folder) ? "1" : "0");
    }
    if (name == u"uploadtreeinfo"_s) {
        personIndexes.insert(user + u'/' + tree, request.body);
        return text("1");
    }
    // Reached only with a valid account; an unknown name with wrong credentials has already been
    // answered "0".
    return {404, {}, "unknown request"};
}
