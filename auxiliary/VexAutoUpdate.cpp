/*
 * Fetches a property list that describes the newest version, compares it with the running one and
 * offers the download page when it is newer. A check starts either once at startup, without
 * dialogs, or on request, and its mode is kept until the reply arrives. Bad addresses, network
 * errors and unusable replies come together in fail(), and checkEnded is emitted after either
 * outcome. The download address is held only from the reply until the user decides or the next
 * startup check clears it.
 */
#include "auxiliary/VexAutoUpdate.h"

#include "auxiliary/TessalineBundle.h"
#include "auxiliary/VexAuxiliariesConfiguration.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <atomic>

namespace {

// One flag for the process, not for each object: however many of these objects are woken, only one
// gets to do the startup check.
std::atomic<bool> startupCheckDoneFlag{false};

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

VexAutoUpdate::VexAutoUpdate(QObject *parent)
    : QObject(parent), m_alertHandler([](const QString &message, const QString &informative) {
          QMessageBox box;
          box.setTextFormat(Qt::PlainText);
          box.setText(message);
          box.setInformativeText(informative);
          box.exec();
      }),
      m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); }),
      m_configuration(
          []() -> const QVariantMap * { return VexAuxiliariesConfiguration::GetMutableConfiguration(); })
{
    // Both values are read once, here, so the application's version and display name have to be
    // set before this object is made.
    m_info.shortVersion = QCoreApplication::applicationVersion();
    m_info.displayName = QGuiApplication::applicationDisplayName();
}

VexAutoUpdate::~VexAutoUpdate()
{
    if (m_updateInfoConnection)
        m_updateInfoConnection->abort();
}

UserDefaults &VexAutoUpdate::userDefaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

bool VexAutoUpdate::startupCheckDone()
{
    return startupCheckDoneFlag;
}

void VexAutoUpdate::resetStartupCheckForTesting()
{
    startupCheckDoneFlag = false;
}

void VexAutoUpdate::awakeFromNib()
{
    // A user who has turned checks off leaves before the flag is set, so a later call can still do
    // the startup check once the setting is back to 0.
    if (startupCheckDoneFlag || userDefaults().integer(QStringLiteral("DontCheckForUpdates")) != 0)
        return;
    startupCheckDoneFlag = true;
    m_downloadURL.clear();
    const QVariantMap *configuration = m_configuration();
    // The flag is already set at this point, so a configuration that does not ask for the check
    // also uses up the one startup attempt.
    if (configuration && configuration->value(QStringLiteral("VexCheckForUpdateAtStartup")).toInt() == 1)
        checkForUpdateWithDialog(false);
}

// Answers whether the first version is newer, part by part as numbers: "2.10" beats "2.9" because
// 10 > 9, where a text comparison would say otherwise. Missing parts count as 0, so "1.2" and
// "1.2.0" are equal and the answer is false. A part that is not a plain number also counts as 0:
// "1.2b" compares like "1.0".
bool VexAutoUpdate::compareVersionNumber(const QString &version, const QString &otherVersion)
{
    const QStringList first = version.split(u'.');
    const QStringList second = otherVersion.split(u'.');
    for (qsizetype i = 0; i < std::max(first.size(), second.size()); ++i) {
        const qint64 a = i < first.size() ? first[i].trimmed().toLongLong() : 0;
        const qint64 b = i < second.size() ? second[i].trimmed().toLongLong() : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

QDialog *VexAutoUpdate::updateInfoWindow() const
{
    return m_updateInfoWindow.get();
}

QDialog *VexAutoUpdate::progressWindow() const
{
    return m_progressWindow.get();
}

void VexAutoUpdate::loadNibIfNecessary()
{
    // Both windows are built together, so the progress window stands for the pair.
    if (m_progressWindow)
        return;
    m_progressWindow = std::make_unique<QDialog>();
    m_progressWindow->setObjectName(QStringLiteral("progressWindow"));
    auto *checking = plainLabel(m_progressWindow.get());
    checking->setText(TessalineBundle::localizedString("_VexAutoUpdate_Checking"));
    auto *bar = new QProgressBar(m_progressWindow.get());
    bar->setRange(0, 0);
    auto *progressLayout = new QVBoxLayout(m_progressWindow.get());
    progressLayout->setContentsMargins(20, 20, 20, 20);
    progressLayout->addWidget(checking);
    progressLayout->addWidget(bar);
    m_progressWindow->setMinimumWidth(320);

    m_updateInfoWindow = std::make_unique<QDialog>();
    QDialog *window = m_updateInfoWindow.get();
    window->setObjectName(QStringLiteral("updateInfoWindow"));
    window->setWindowTitle(TessalineBundle::localizedString("_AutoUpdateSoftwareUpdate"));
    m_updateIcon = new QLabel(window);
    m_updateIcon->setFixedSize(64, 64);
    m_informText = plainLabel(window);
    // Kept as a format, since the program's name is put in only when an update is shown.
    m_informFormat = TessalineBundle::localizedString("_VexAutoUpdate_Inform");
    QFont bold = m_informText->font();
    bold.setBold(true);
    m_informText->setFont(bold);
    m_currentVersionText = plainLabel(window);
    m_thisVersionText = plainLabel(window);
    m_whatsNewTextView = new QPlainTextEdit(window);
    m_whatsNewTextView->setReadOnly(true);
    m_downloadButton = new QPushButton(TessalineBundle::localizedString("_VexAutoUpdate_Download"), window);
    m_downloadButton->setDefault(true);
    auto *later = new QPushButton(TessalineBundle::localizedString("_VexAutoUpdate_Later"), window);
    // Keeps the Return key on the download button even while this one has the focus.
    later->setAutoDefault(false);
    connect(m_downloadButton, &QPushButton::clicked, this, &VexAutoUpdate::downloadUpdate);
    connect(later, &QPushButton::clicked, this, &VexAutoUpdate::cancelUpdate);
    // Closing the window with Escape counts as choosing later, so the stored address is cleared on
    // that path too.
    connect(window, &QDialog::rejected, this, &VexAutoUpdate::cancelUpdate);

    auto *versions = new QGridLayout;
    auto *newLabel = plainLabel(window);
    newLabel->setText(TessalineBundle::localizedString("_VexAutoUpdate_NewVersionLabel"));
    auto *thisLabel = plainLabel(window);
    thisLabel->setText(TessalineBundle::localizedString("_VexAutoUpdate_ThisVersionLabel"));
    versions->addWidget(newLabel, 0, 0);
    versions->addWidget(m_currentVersionText, 0, 1);
    versions->addWidget(thisLabel, 1, 0);
    versions->addWidget(m_thisVersionText, 1, 1);
    versions->setColumnStretch(1, 1);
    auto *whatsNew = plainLabel(window);
    whatsNew->setText(TessalineBundle::localizedString("_VexAutoUpdate_WhatsNew"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(m_downloadButton);
    auto *text = new QVBoxLayout;
    text->addWidget(m_informText);
    text->addLayout(versions);
    text->addWidget(whatsNew);
    text->addWidget(m_whatsNewTextView, 1);
    text->addLayout(buttons);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(m_updateIcon, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    window->resize(520, 360);
}

void VexAutoUpdate::checkForUpdateWithDialog(bool dialog)
{
    if (m_updateInfoConnection)
        return; // one request at a time
    // Remembered because the reply arrives long after this call has returned; fail() and
    // handleReply() read it to choose between an alert and silence.
    m_showDialogs = dialog;
    const QVariantMap *configuration = m_configuration();
    const QString key =
        configuration ? configuration->value(QStringLiteral("VexUpdateInfoURL")).toString() : QString();
    // Needed for a silent check as well: the reply handling hides the progress window and fills
    // the labels without testing that they exist.
    loadNibIfNecessary();
    if (dialog)
        TessalineBundle::centreAndShow(m_progressWindow.get());
    // The program's own text for the key, so each language can have its own address.
    const QString address = key.isEmpty() ? QString() : localizedString(key);
    const QUrl url(address);
    // An address without a scheme counts as relative and is turned down here. In this case fail()
    // and checkEnded run before the call returns, so a listener must be connected beforehand.
    if (address.isEmpty() || !url.isValid() || url.isRelative()) {
        m_progressWindow->hide();
        fail({});
        return;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    // A cached answer could keep naming an old version, so the network is asked each time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // After 30 seconds without data the request is aborted and arrives in replyFinished() as an
    // error. A request that hung for good would block later checks through the test at the top.
    request.setTransferTimeout(30000);
    m_updateInfoConnection = m_network->get(request);
    connect(m_updateInfoConnection, &QNetworkReply::finished, this, &VexAutoUpdate::replyFinished);
}

void VexAutoUpdate::replyFinished()
{
    QNetworkReply *reply = m_updateInfoConnection;
    if (!reply)
        return;
    reply->deleteLater();
    // Cleared before the result is handled, so a listener of checkEnded can start the next check
    // at once. The reply stays readable below, because its deletion waits for the event loop.
    m_updateInfoConnection = nullptr;
    m_progressWindow->hide();
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    handleReply(reply->readAll());
}

void VexAutoUpdate::handleReply(const QByteArray &data)
{
    if (data.isEmpty()) {
        fail({});
        return;
    }
    // Data that cannot be parsed, or that holds no dictionary, becomes an empty map; the version
    // is then empty and the check fails further down.
    const Result<QVariant> parsed = PropertyList::fromData(data);
    const QVariantMap reply = parsed ? parsed->toMap() : QVariantMap();
    // A reply may carry a separate number meant only for comparing; the displayed number is used
    // when it is absent. The local side follows the same rule with its short version.
    QString newVersion = reply.value(QStringLiteral("VersionNumberForUpdateCheck")).toString();
    if (newVersion.isEmpty())
        newVersion = reply.value(QStringLiteral("CurrentVersionNumber")).toString();
    const QString localVersion = m_info.versionNumberForUpdateCheck.isEmpty()
                                     ? m_info.shortVersion
                                     : m_info.versionNumberForUpdateCheck;
    // Kept for the download button, which tests the address before it is opened.
    m_downloadURL = reply.value(QStringLiteral("DownloadURL")).toString();
    qInfo().noquote() << QStringLiteral("Auto Update Check: Current Version:%1 This Version:%2")
                             .arg(newVersion, localVersion);
    if (newVersion.isEmpty()) {
        fail({});
        return;
    }
    // With 3.1 in the reply and 3.0.9 here the window opens, even for a silent check; the mode
    // matters only when there is nothing newer.
    if (compareVersionNumber(newVersion, localVersion)) {
        if (!m_info.icon.isNull())
            m_updateIcon->setPixmap(QPixmap::fromImage(
                m_info.icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // The window shows the displayed numbers, which may differ from the two that were
        // compared.
        m_currentVersionText->setText(reply.value(QStringLiteral("CurrentVersionNumber")).toString());
        m_thisVersionText->setText(m_info.shortVersion);
        QString notes = reply.value(QStringLiteral("WhatsNewText")).toString();
        // Semicolons separate the notes, so "Faster;Fixes" becomes the two lines "- Faster" and "-
        // Fixes".
        notes.replace(u';', QStringLiteral("\n- "));
        m_whatsNewTextView->setPlainText(QStringLiteral("- ") + notes);
        if (!m_informFormat.isEmpty())
            m_informText->setText(formatString(m_informFormat, m_info.displayName));
        TessalineBundle::centreAndShow(m_updateInfoWindow.get());
    } else if (m_showDialogs) {
        // Reached only when the check was asked for with dialogs; a silent one ends without a
        // word.
        m_alertHandler(TessalineBundle::localizedString("_AutoUpdateNoNewerVersion"),
                       formatString(TessalineBundle::localizedString("_AutoUpdateNoNewerVersionInfo"),
                                    m_info.displayName, m_info.shortVersion));
    }
    Q_EMIT checkEnded();
}

// Takes an empty text when there is no network error to log, as for a missing address or an empty
// reply. The progress window is hidden first because the default alert blocks until it is closed,
// and checkEnded waits for that as well.
void VexAutoUpdate::fail(const QString &error)
{
    if (m_progressWindow)
        m_progressWindow->hide();
    if (!error.isEmpty())
        qWarning().noquote() << QStringLiteral("Connection failed error: %1").arg(error);
    if (!m_showDialogs)
        qWarning().noquote() << "Auto Update failed";
    else
        m_alertHandler(TessalineBundle::localizedString("_AutoUpdateConnectionFailed"),
                       TessalineBundle::localizedString("_AutoUpdateConnectionFailedInfo"));
    Q_EMIT checkEnded();
}

void VexAutoUpdate::downloadUpdate()
{
    // The address comes from the reply, so it goes to the opener only if it passes as a web
    // address; otherwise the button just closes the window.
    if (const QUrl url(m_downloadURL); TessalineBundle::isWebURL(url))
        m_urlOpener(url);
    // Has to come after the opener, since it clears the stored address.
    cancelUpdate();
}

// Leaves the windows built for the next check. Without a stored address, a later call of
// downloadUpdate() has nothing to open until another reply brings one.
void VexAutoUpdate::cancelUpdate()
{
    m_downloadURL.clear();
    if (m_updateInfoWindow)
        m_updateInfoWindow->hide();
}
