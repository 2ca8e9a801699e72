#pragma once
// The library's older, simpler update checker for hosts: fetches a small property list from the
// address that the configuration key "VexUpdateInfoURL" names (through the program's string table,
// so each language may have its own), compares version numbers and, when a newer version exists,
// shows its notes with a button that opens the download page in the browser (http and https
// only). It neither downloads nor installs anything. Main thread.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class UserDefaults;

#include <QNetworkReply>

class VexAutoUpdate final : public QObject {
    Q_OBJECT
public:
    struct ApplicationInfo {
        QString shortVersion;                // "CFBundleShortVersionString"
        QString versionNumberForUpdateCheck; // compared instead when set
        QString displayName;
        QImage icon;
    };
    using AlertHandler = std::function<void(const QString &messageText, const QString &informativeText)>;
    using UrlOpener = std::function<void(const QUrl &url)>;
    // The library configuration; nullptr when there is none.
    using ConfigurationSource = std::function<const QVariantMap *()>;

    explicit VexAutoUpdate(QObject *parent = nullptr);
    ~VexAutoUpdate() override;

    // The start-up decision, taken by the first checker of the process only: when the setting
    // "DontCheckForUpdates" is 0 and the configuration's "VexCheckForUpdateAtStartup" is 1, a
    // silent check.
    void awakeFromNib();
    static bool startupCheckDone();
    static void resetStartupCheckForTesting();

    // YES only when the first dotted version is greater (missing components count as 0).
    static bool compareVersionNumber(const QString &version, const QString &otherVersion);

    void checkForUpdateWithDialog(bool dialog);
    void checkForUpdate() { checkForUpdateWithDialog(true); }
    // The information window's buttons.
    void downloadUpdate();
    void cancelUpdate();

    void loadNibIfNecessary();
    QDialog *updateInfoWindow() const;
    QDialog *progressWindow() const;
    QLabel *informText() const { return m_informText; }
    QLabel *currentVersionText() const { return m_currentVersionText; }
    QLabel *thisVersionText() const { return m_thisVersionText; }
    QPlainTextEdit *whatsNewTextView() const { return m_whatsNewTextView; }
    QPushButton *downloadButton() const { return m_downloadButton; }
    QString downloadURL() const { return m_downloadURL; }
    bool isChecking() const { return m_updateInfoConnection != nullptr; }

    void setApplicationInfo(ApplicationInfo info) { m_info = std::move(info); }
    void setAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }
    void setUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }
    void setConfigurationSource(ConfigurationSource source) { m_configuration = std::move(source); }
    void setUserDefaults(UserDefaults *defaults) { m_defaults = defaults; }

Q_SIGNALS:
    void checkEnded();

private:
    void replyFinished();
    void handleReply(const QByteArray &data);
    void fail(const QString &error);
    UserDefaults &userDefaults() const;

    ApplicationInfo m_info;
    bool m_showDialogs = false;
    QString m_downloadURL;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_updateInfoConnection;
    std::unique_ptr<QDialog> m_updateInfoWindow;
    std::unique_ptr<QDialog> m_progressWindow;
    QLabel *m_informText = nullptr;
    QString m_informFormat;
    QLabel *m_currentVersionText = nullptr;
    QLabel *m_thisVersionText = nullptr;
    QLabel *m_updateIcon = nullptr;
    QPlainTextEdit *m_whatsNewTextView = nullptr;
    QPushButton *m_downloadButton = nullptr;
    AlertHandler m_alertHandler;
    UrlOpener m_urlOpener;
    ConfigurationSource m_configuration;
    UserDefaults *m_defaults = nullptr;
};
