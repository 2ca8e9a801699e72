#pragma once
// Apache httpd with mod_dav, mod_dav_fs and basic authentication on a free port of 127.0.0.1, run
// in the foreground from a configuration written into a private folder, stopped with the object.
// "/dav/" is the WebDAV disk (every account in the users file may write); "/<account>/" serves the
// account's "Web/Sites" folder to anyone, as an online disk's public web address does.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class ApacheWebDavServer final {
public:
    // Starts at once for one account; isRunning() tells whether it is up.
    ApacheWebDavServer(const QString &account, const QString &password);
    ~ApacheWebDavServer();

    bool isRunning() const { return m_running; }
    // Why it did not start (its own output and error log).
    QByteArray problems() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // The account's WebDAV disk: "<base>/dav/<account>/".
    QUrl diskUrl() const;
    // The disk's folder on this machine.
    QString diskFolder() const;

private:
    QTemporaryDir m_folder;
    QString m_account;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    bool m_running = false;
};
