/*
 * Runs a WebDAV upload as a queue of steps, one HTTP request at a time. start lists the local
 * folder and fills m_steps; nextStep sends the request for the current step, and stepFinished
 * judges the reply, advances m_nextStep and calls nextStep again, until the queue is used up or
 * fail ends the run. m_temporaryPath links them: while it is set, the server may hold a partial
 * upload that fail has to delete. checkCredentials takes the same path with a queue of one step.
 */
#include "publishing/website/OnlineDiskUpload.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QAuthenticator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const char *const authenticatedProperty = "arborlyAuthenticated";

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

Result<QString> OnlineDiskUpload::siteFolderName(const QString &siteName)
{
    const QString name = siteName.trimmed();
    const bool control =
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') || name.contains(u'\\') ||
        control)
        return Error{formatString(text("_DotMacWebSitePane_InvalidSiteNameInformative"), siteName)};
    return name;
}

// The path is set in decoded mode, so the characters of a file name are escaped and not
// interpreted: "50%.html" is sent as "50%25.html", and a "?" or "#" starts no query or fragment. A
// missing slash at the end of the address is added, so "/alice" and "Web/" give "/alice/Web/".
QUrl OnlineDiskUpload::urlForPath(const QUrl &address, const QString &path)
{
    QUrl url = address;
    QString base = address.path(QUrl::FullyDecoded);
    if (!base.endsWith(u'/'))
        base += u'/';
    url.setPath(base + path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

OnlineDiskUpload::OnlineDiskUpload(QObject *parent)
    : QObject(parent), m_network(std::make_unique<QNetworkAccessManager>())
{
    // A redirect then comes back as an ordinary reply, matches none of the statuses stepFinished
    // accepts and ends the run.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_network.get(), &QNetworkAccessManager::authenticationRequired, this,
            &OnlineDiskUpload::authenticate);
}

OnlineDiskUpload::~OnlineDiskUpload()
{
    // Replies still running are aborted with the manager; none may call back into this object.
    m_network->disconnect(this);
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->disconnect(this);
}

void OnlineDiskUpload::checkCredentials(const Account &account)
{
    m_account = account;
    m_onlyCheck = true;
    m_steps = {{Step::Kind::CheckCredentials, QString(), QString()}};
    m_nextStep = 0;
    m_entries = 0;
    m_temporaryPath.clear();
    m_running = true;
    nextStep();
}

// A folder holding just "img/a.png" makes seven steps: the check, "Web/", "Web/Sites/", the
// temporary folder, "img/" and "img/a.png" inside it, and the move. m_entries counts only the two
// that come from the local folder.
void OnlineDiskUpload::start(const QString &localFolder, const Account &account, const QString &siteName)
{
    m_account = account;
    m_onlyCheck = false;
    m_steps.clear();
    m_nextStep = 0;
    m_entriesDone = 0;
    m_temporaryPath.clear();
    m_running = true;
    const Result<QString> site = siteFolderName(siteName);
    if (!site) {
        fail(Outcome::Failed, site.error());
        return;
    }
    // Folders sort before their contents.
    QStringList entries;
    QDirIterator it(localFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(localFolder).relativeFilePath(it.next()));
    // A string sorts before its own extensions, so "img" precedes "img/a.png"; a WebDAV server
    // refuses to create anything whose parent folder is missing.
    entries.sort();
    m_entries = int(entries.size());

    const QString sites = u"Web/Sites/"_s;
    const QString temporary = sites + u'.' + *site + u".upload-"_s +
                              QString::number(QRandomGenerator::global()->generate64(), 16) + u'/';
    m_steps.append({Step::Kind::CheckCredentials, QString(), QString()});
    m_steps.append({Step::Kind::MakeFolderIfMissing, u"Web/"_s, QString()});
    m_steps.append({Step::Kind::MakeFolderIfMissing, sites, QString()});
    m_steps.append({Step::Kind::MakeFolder, temporary, QString()});
    for (const QString &entry : entries) {
        const QString local = QDir(localFolder).filePath(entry);
        if (QFileInfo(local).isDir())
            m_steps.append({Step::Kind::MakeFolder, temporary + entry + u'/', QString()});
        else
            m_steps.append({Step::Kind::PutFile, temporary + entry, local});
    }
    m_steps.append({Step::Kind::Move, temporary, sites + *site + u'/'});
    nextStep();
}

QNetworkReply *OnlineDiskUpload::send(const Step &step)
{
    QNetworkRequest request(urlForPath(m_account.address, step.remotePath));
    switch (step.kind) {
    case Step::Kind::CheckCredentials:
        // Depth 0 asks about the address itself and not about its contents, so the answer stays
        // small on a full disk.
        request.setRawHeader("Depth", "0");
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/xml"_s);
        return m_network->sendCustomRequest(
            request, "PROPFIND",
            QByteArrayLiteral(
                "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><resourcetype/></prop></propfind>"));
    case Step::Kind::MakeFolderIfMissing:
    case Step::Kind::MakeFolder:
        return m_network->sendCustomRequest(request, "MKCOL");
    case Step::Kind::PutFile: {
        // The network manager reads from the file while it sends, so the QFile has to stay alive
        // until the reply has finished; stepFinished and fail release it.
        m_uploading = std::make_unique<QFile>(step.localPath);
        if (!m_uploading->open(QIODevice::ReadOnly))
            return nullptr;
        request.setHeader(QNetworkRequest::ContentLengthHeader, m_uploading->size());
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
        return m_network->put(request, m_uploading.get());
    }
    case Step::Kind::Move:
        // The destination travels in localPath's place: a remote path too.
        request.setRawHeader("Destination", urlForPath(m_account.address, step.localPath).toEncoded());
        request.setRawHeader("Overwrite", "T");
        return m_network->sendCustomRequest(request, "MOVE");
    }
    return nullptr;
}

void OnlineDiskUpload::nextStep()
{
    if (m_nextStep >= m_steps.size()) {
        m_running = false;
        if (m_finishedHandler)
            m_finishedHandler(Outcome::Uploaded, QString());
        return;
    }
    const Step &step = m_steps.at(m_nextStep);
    // Noted before the request goes out, so that fail also cleans up when the folder was made but
    // its reply was lost. With two entries, the progress calls here report 0 and 1 of 2, and
    // stepFinished reports 2 of 2.
    if (step.kind == Step::Kind::MakeFolder && m_temporaryPath.isEmpty())
        m_temporaryPath = step.remotePath; // the first folder made is the upload's own
    else if ((step.kind == Step::Kind::MakeFolder || step.kind == Step::Kind::PutFile) && m_progressHandler)
        m_progressHandler(m_entriesDone, m_entries);
    QNetworkReply *reply = send(step);
    if (!reply) {
        fail(Outcome::Failed, formatString(text("_DotMacWebSitePane_FileNotRead"), step.localPath));
        return;
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply] { stepFinished(reply); });
}

// Qt asks again when the server turns the credentials down. Leaving the authenticator untouched
// then ends the request with an authentication error, which stepFinished reports as
// CredentialsRefused.
void OnlineDiskUpload::authenticate(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Once per request: a second question means the server refused the account.
    if (reply->property(authenticatedProperty).toBool())
        return;
    reply->setProperty(authenticatedProperty, true);
    authenticator->setUser(m_account.name);
    authenticator->setPassword(m_account.password);
}

void OnlineDiskUpload::stepFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const Step step = m_steps.at(m_nextStep);
    if (step.kind == Step::Kind::PutFile)
        m_uploading.reset();
    // Stays 0 when no HTTP answer arrived, for example after a failed connection; the message then
    // uses Qt's error text in place of a status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || reply->error() == QNetworkReply::AuthenticationRequiredError) {
        fail(Outcome::CredentialsRefused, text("_DotMacWebSitePane_InvalidUserOrPasswordInformative"));
        return;
    }
    bool done = false;
    switch (step.kind) {
    case Step::Kind::CheckCredentials:
        // 207 Multi-Status is the WebDAV answer to PROPFIND; an ordinary web page's 200 does not
        // count as a disk.
        done = status == 207;
        break;
    case Step::Kind::MakeFolderIfMissing:
        done = status == 201 || status == 405; // 405: it is there already
        break;
    case Step::Kind::MakeFolder:
    case Step::Kind::PutFile:
    case Step::Kind::Move:
        // 201 means created and 204 that something existing was replaced, as when the move
        // overwrites an earlier site. Here 405 is a failure: the temporary folder has to be new.
        done = status == 201 || status == 204;
        break;
    }
    if (!done) {
        const QString where = urlForPath(m_account.address, step.remotePath).toString(QUrl::RemoveUserInfo);
        const QString why = status
                                ? QString::number(status) + u' ' +
                                      reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()
                                : reply->errorString();
        fail(Outcome::Failed, formatString(text("_DotMacWebSitePane_RequestFailed"), where, why.trimmed()));
        return;
    }
    if (step.kind == Step::Kind::MakeFolder || step.kind == Step::Kind::PutFile) {
        // The upload's own folder is not one of the site's entries, so for an empty local folder
        // the progress handler is not called.
        if (step.remotePath != m_temporaryPath) {
            ++m_entriesDone;
            if (m_entriesDone == m_entries && m_progressHandler)
                m_progressHandler(m_entriesDone, m_entries);
        }
    }
    if (step.kind == Step::Kind::Move)
        m_temporaryPath.clear(); // it is the site now
    if (m_onlyCheck) {
        m_running = false;
        if (m_finishedHandler)
            m_finishedHandler(Outcome::Uploaded, QString());
        return;
    }
    ++m_nextStep;
    nextStep();
}

void OnlineDiskUpload::fail(Outcome outcome, const QString &message)
{
    m_running = false;
    m_uploading.reset();
    if (!m_temporaryPath.isEmpty()) {
        // Best effort: the old site was never touched; only the partial upload goes.
        QNetworkReply *removal = m_network->sendCustomRequest(
            QNetworkRequest(urlForPath(m_account.address, m_temporaryPath)), "DELETE");
        // Tied to the reply itself and not to stepFinished: the result of the removal changes
        // nothing, and the finished handler does not wait for it.
        connect(removal, &QNetworkReply::finished, removal, &QObject::deleteLater);
        m_temporaryPath.clear();
    }
    if (m_finishedHandler)
        m_finishedHandler(outcome, message);
}
