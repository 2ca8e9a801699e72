/*
 * Sets up and runs a throwaway httpd for tests that need a real WebDAV server. The constructor
 * does the work in order: find the program, pick a port, write the users file and configuration
 * into the temporary folder, start the process and poll until the port answers. An early return
 * leaves m_running false. The URLs and the disk folder are derived from the same port, account and
 * folder that went into the configuration, so they agree with what the server maps.
 */
#include "tests/publishing/website/views/ApacheWebDavServer.h"

#include "tests/support/WidgetTestHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// Given explicit folders, findExecutable searches those instead of PATH, which often lacks the
// sbin folders for ordinary users. An "apache2" in any of them wins over an "httpd".
QString apacheProgram()
{
    const QStringList system{u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/usr/bin"_s};
    for (const QString &name : {u"apache2"_s, u"httpd"_s}) {
        const QString found = QStandardPaths::findExecutable(name, system);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

ApacheWebDavServer::ApacheWebDavServer(const QString &account, const QString &password) : m_account(account)
{
    const QString program = apacheProgram();
    if (!m_folder.isValid() || program.isEmpty())
        return;
    {
        // Port 0 lets the system pick a free port. The block ends the probe's life, which closes
        // the listener so that httpd can bind the same number.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = probe.serverPort();
    }
    const QString root = m_folder.path();
    QDir().mkpath(diskFolder());
    // The {SHA} form of a password file takes the raw SHA-1 digest in Base64, not its hexadecimal
    // text.
    const QByteArray hash = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toBase64();
    write(root + u"/users"_s, account.toUtf8() + ":{SHA}" + hash + '\n');
    const QString modules = u"/usr/lib/apache2/modules"_s;
    QString configuration;
    configuration +=
        u"ServerRoot \"%1\"\nListen 127.0.0.1:%2\nServerName 127.0.0.1\n"_s.arg(root).arg(m_port);
    configuration += u"PidFile \"%1/httpd.pid\"\nErrorLog \"%1/error.log\"\nLogLevel warn\n"_s.arg(root);
    for (const char *module : {"mpm_event", "authn_core", "authn_file", "authz_core", "authz_user",
                               "auth_basic", "dav", "dav_fs", "alias", "mime"})
        configuration +=
            u"LoadModule %1_module \"%2/mod_%1.so\"\n"_s.arg(QString::fromLatin1(module), modules);
    // With /dev/null as the types file, the content types come from the AddType lines alone and no
    // system file is needed.
    configuration += u"TypesConfig /dev/null\nAddType text/html .html\nAddType text/css .css\n"
                     u"AddType image/png .png\nAddType image/jpeg .jpg\nAddType application/zip .zip\n"_s;
    configuration += u"DAVLockDB \"%1/davlock\"\n"_s.arg(root);
    // For an account "anna", /dav/anna/a.html is disk/anna/a.html, while /anna/a.html is
    // disk/anna/Web/Sites/a.html.
    configuration += u"Alias /dav/ \"%1/disk/\"\nAlias /%2/ \"%1/disk/%2/Web/Sites/\"\n"_s.arg(root, account);
    configuration += u"<Directory \"%1/disk\">\n    Require all granted\n</Directory>\n"_s.arg(root);
    // Location sections are merged after Directory sections, so the login required here replaces
    // "all granted" for /dav/ and leaves the public address open.
    configuration += u"<Location /dav/>\n    Dav On\n    AuthType Basic\n    AuthName \"Online Disk\"\n"
                     u"    AuthBasicProvider file\n    AuthUserFile \"%1/users\"\n    Require valid-user\n"
                     u"</Location>\n"_s.arg(root);
    if (!write(root + u"/httpd.conf"_s, configuration.toUtf8()))
        return;

    // -X: one process in the foreground, ended with it.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, {u"-X"_s, u"-f"_s, root + u"/httpd.conf"_s});
    if (!m_process->waitForStarted())
        return;
    m_running = WidgetTest::waitUntil(
        [this] {
            // A process that has already exited ends the wait at once instead of using up the 20
            // seconds; the state is therefore checked again after the wait.
            if (m_process->state() != QProcess::Running)
                return true;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(200);
        },
        20000);
    m_running = m_running && m_process->state() == QProcess::Running;
}

ApacheWebDavServer::~ApacheWebDavServer()
{
    // The process has to be gone before m_folder is destroyed and removes the files it uses; kill
    // follows when terminate has no effect within 10 seconds.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
}

QByteArray ApacheWebDavServer::problems() const
{
    // readAll drains the process output, so a second call repeats the error log but not the output
    // already returned.
    QByteArray all = m_process ? m_process->readAll() : QByteArray("apache2 not found");
    QFile log(m_folder.filePath(u"error.log"_s));
    if (log.open(QIODevice::ReadOnly))
        all += log.readAll();
    return all;
}

QUrl ApacheWebDavServer::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port));
}

QUrl ApacheWebDavServer::diskUrl() const
{
    return QUrl(u"http://127.0.0.1:%1/dav/%2/"_s.arg(m_port).arg(m_account));
}

QString ApacheWebDavServer::diskFolder() const
{
    return m_folder.filePath(u"disk/"_s + m_account);
}
