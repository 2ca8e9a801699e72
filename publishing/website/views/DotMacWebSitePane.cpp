/*
 * Uploads the web site to a WebDAV folder in a chain of asynchronous steps. startExport() checks
 * the settings and finds a password, startWithPassword() has the server check it,
 * credentialsChecked() generates the site and starts the transfer, and uploadFinished() reports or
 * moves on to the success pane. m_running is set for the whole chain, and stop() is the common end
 * that takes back the run's state. The same OnlineDiskUpload serves the sign-in check and the
 * transfer, with its handlers exchanged in between.
 */
#include "publishing/website/views/DotMacWebSitePane.h"

#include "app/panes/PathPaneContainerController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"
#include "publishing/website/views/WebSitePane.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString siteNameKey = QStringLiteral("siteName");
const QString useOtherAccountKey = QStringLiteral("useOtherAccount");
const QString otherAccountNameKey = QStringLiteral("otherAccountName");
const QString openSiteAfterExportKey = QStringLiteral("openSiteAfterExport");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

DotMacWebSitePane::DotMacWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

DotMacWebSitePane::~DotMacWebSitePane()
{
    if (m_progress)
        m_progress->close();
}

QString DotMacWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_DotMacWebSitePaneName"_s);
}

QImage DotMacWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"MobileMeWebSiteListIcon.png"_s);
}

QVariant DotMacWebSitePane::defaultValueForKey(const QString &key) const
{
    if (key == siteNameKey)
        return localizedString(u"_DotMacWebSitePane_DefaultSiteName"_s);
    if (key == openSiteAfterExportKey)
        return true;
    // An invalid QVariant reads as 0 and as an empty string, so at first the box is unchecked and
    // no other account is named.
    if (key == useOtherAccountKey || key == otherAccountNameKey)
        return QVariant();
    return BaseFunctionPaneController::defaultValueForKey(key);
}

QWidget *DotMacWebSitePane::buildInterface(const QString &)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = PublishingPaneLayout::newContent(content, text("_DotMacWebSitePane_Explanation"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    // The buddy link lets a shortcut in the label's text move the focus to its field.
    const auto addRow = [&](int row, const char *label, QWidget *field) {
        auto *name = new QLabel(text(label), content);
        name->setBuddy(field);
        grid->addWidget(name, row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1);
    };
    m_addressField = new QLineEdit(content);
    m_addressField->setObjectName(u"address"_s);
    m_addressField->setPlaceholderText(u"https://"_s);
    addRow(0, "_DotMacWebSitePane_AddressLabel", m_addressField);
    m_useOtherAccount = new QCheckBox(text("_DotMacWebSitePane_UseOtherAccount"), content);
    m_useOtherAccount->setObjectName(u"useOtherAccount"_s);
    grid->addWidget(m_useOtherAccount, 1, 1);
    m_accountField = new QLineEdit(content);
    m_accountField->setObjectName(u"accountName"_s);
    addRow(2, "_DotMacWebSitePane_AccountLabel", m_accountField);
    m_passwordField = new QLineEdit(content);
    m_passwordField->setObjectName(u"password"_s);
    m_passwordField->setEchoMode(QLineEdit::Password);
    addRow(3, "_DotMacWebSitePane_PasswordLabel", m_passwordField);
    m_siteNameField = new QLineEdit(content);
    m_siteNameField->setObjectName(u"siteName"_s);
    addRow(4, "_DotMacWebSitePane_SiteNameLabel", m_siteNameField);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto *startRow = new QHBoxLayout;
    startRow->addStretch(1);
    m_startButton = new QPushButton(text("_DotMacWebSitePane_StartButton"), content);
    m_startButton->setObjectName(u"startButton"_s);
    m_startButton->setDefault(true);
    startRow->addWidget(m_startButton);
    layout->addLayout(startRow);
    layout->addStretch(1);
    return content;
}

// The fields are filled before the signals are connected, so showing the stored values doesn't
// write them back as changes. showAccount() is called by hand for the same reason.
void DotMacWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    // The server address comes from the program-wide defaults, while the site name and the other
    // account are settings of this pane.
    m_addressField->setText(UserDefaults::standard().string(addressKey()));
    m_siteNameField->setText(valueForKey(siteNameKey).toString());
    m_useOtherAccount->setChecked(valueForKey(useOtherAccountKey).toInt() != 0);
    showAccount();
    connect(m_useOtherAccount, &QCheckBox::toggled, this, [this](bool on) {
        setValueForKey(on, useOtherAccountKey);
        showAccount();
    });
    connect(m_accountField, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field merely loses the focus. Without the
        // comparison, showAccount() would then clear a password the user has just typed, though
        // the name is the same. A real change of name does clear it, as the password belongs to
        // the former account.
        if (m_useOtherAccount->isChecked() &&
            m_accountField->text() != valueForKey(otherAccountNameKey).toString()) {
            setValueForKey(m_accountField->text().trimmed(), otherAccountNameKey);
            showAccount();
        }
    });
    connect(m_startButton, &QPushButton::clicked, this, [this] { startExport(); });
}

// Shows the account that the check box selects: the other account from this pane's setting,
// editable, or the program's own one from the defaults, with both fields disabled. The password
// field is emptied first, so that the password of one account isn't left standing beside the name
// of another. For the program's own account it stays empty, and startExport() reads the password
// from the store.
void DotMacWebSitePane::showAccount()
{
    const bool other = m_useOtherAccount->isChecked();
    const QString name =
        other ? valueForKey(otherAccountNameKey).toString() : UserDefaults::standard().string(userNameKey());
    m_accountField->setEnabled(other);
    m_passwordField->setEnabled(other);
    m_accountField->setText(name);
    m_passwordField->clear();
    if (!other || name.isEmpty())
        return;
    // The stored password, when there is one, fills the field (unless the user typed one meanwhile).
    QPointer<QLineEdit> field = m_passwordField;
    // The answer may come after the pane's widgets have gone, hence the QPointer. When nothing is
    // stored, the field stays empty for the user to fill.
    CredentialStore::readPassword(credentialService(), name, [field](const std::optional<QString> &password) {
        if (field && password && field->text().isEmpty())
            field->setText(*password);
    });
}

// startExport() reads the settings and not the fields, so text that hasn't been stored yet must be
// written here first. Values that haven't changed are not written again. Address and account lose
// the blanks at their ends, while the site name is stored as typed and is turned into a folder
// name later.
void DotMacWebSitePane::commitFields()
{
    if (m_addressField->text().trimmed() != UserDefaults::standard().string(addressKey()))
        UserDefaults::standard().setValue(addressKey(), m_addressField->text().trimmed());
    if (m_siteNameField->text() != valueForKey(siteNameKey).toString())
        setValueForKey(m_siteNameField->text(), siteNameKey);
    if (m_useOtherAccount->isChecked() &&
        m_accountField->text().trimmed() != valueForKey(otherAccountNameKey).toString())
        setValueForKey(m_accountField->text().trimmed(), otherAccountNameKey);
}

QWidget *DotMacWebSitePane::window() const
{
    return contentView() ? contentView()->window() : nullptr;
}

// All checks come before m_running is set, so a refused start leaves nothing to undo and the
// button stays usable. They go from the site name over the address to the account name, and the
// first that fails shows its alert.
void DotMacWebSitePane::startExport()
{
    if (m_running)
        return;
    commitFields();
    // From here on the checked folder name is used for the upload and for the success pane, not
    // the text the user typed.
    const Result<QString> site = OnlineDiskUpload::siteFolderName(valueForKey(siteNameKey).toString());
    if (!site) {
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_InvalidSiteNameMessage"), site.error());
        return;
    }
    // Strict mode rejects a malformed address instead of correcting it. An entry like "myserver"
    // parses as a relative path with neither scheme nor host, so the conditions below refuse it;
    // so does any scheme other than http and https.
    const QUrl address(UserDefaults::standard().string(addressKey()), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != u"https"_s && address.scheme() != u"http"_s) ||
        address.host().isEmpty()) {
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_NoAddressMessage"),
                                   text("_DotMacWebSitePane_NoAddressInformative"));
        return;
    }
    const bool other = m_useOtherAccount->isChecked();
    const QString name =
        other ? valueForKey(otherAccountNameKey).toString() : UserDefaults::standard().string(userNameKey());
    if (name.isEmpty()) {
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_InvalidUserOrPasswordMessage"),
                                   text("_DotMacWebSitePane_InvalidUserOrPasswordInformative"));
        return;
    }
    // Set before the password is read, because that answer may come later and a second click in
    // the meantime must return at the top.
    m_running = true;
    m_startButton->setEnabled(false);
    m_account = {address, name, QString()};
    // A typed password counts only for the other account and takes precedence over the stored one.
    // For the program's own account this is empty, which leads to the credential store below.
    const QString typed = other ? m_passwordField->text() : QString();
    if (!typed.isEmpty()) {
        startWithPassword(name, typed, *site);
        return;
    }
    QPointer<DotMacWebSitePane> self(this);
    // The callback can run after this function has returned, so it holds its own copies of the
    // name and folder, and a QPointer that tells whether the pane still exists. A missing password
    // is passed on as an empty one, which startWithPassword() turns into the alert.
    CredentialStore::readPassword(credentialService(), name,
                                  [self, name, site = *site](const std::optional<QString> &password) {
                                      if (self)
                                          self->startWithPassword(name, password.value_or(QString()), site);
                                  });
}

// Has the server check the account before the site is generated, so a wrong password is reported
// before that work is done. The bar shows no amount in this phase, as there is nothing to count.
void DotMacWebSitePane::startWithPassword(const QString &name, const QString &password, const QString &site)
{
    if (password.isEmpty()) {
        stop();
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_InvalidUserOrPasswordMessage"),
                                   text("_DotMacWebSitePane_InvalidUserOrPasswordInformative"));
        return;
    }
    m_account.password = password;
    m_progress = PublishingSeams::newProgress(window());
    m_progress->setIconName(u"LargeDotMacIcon.png"_s);
    m_progress->setHeadline(text("_DotMacWebSitePane_ProgressWindowHeadlineUpload"));
    m_progress->setInformativeText(text("_DotMacWebSitePane_ProgressWindowInformativeSignIn"));
    m_progress->setProgress(-1);
    m_progress->open();
    if (!m_upload)
        m_upload = new OnlineDiskUpload(this);
    // A handler left from an earlier run would write upload counts into the sign-in sheet, so it
    // is removed.
    m_upload->setProgressHandler({});
    m_upload->setFinishedHandler(
        [this, name, password, site](OnlineDiskUpload::Outcome outcome, const QString &) {
            credentialsChecked(outcome, name, password, site);
        });
    m_upload->checkCredentials(m_account);
}

// In answer to the sign-in check, Uploaded means that the server accepted the account; no file has
// been sent yet. The sign-in sheet is closed in either case, since generating the site brings its
// own progress.
void DotMacWebSitePane::credentialsChecked(OnlineDiskUpload::Outcome outcome, const QString &name,
                                           const QString &password, const QString &site)
{
    m_progress->close();
    m_progress.reset();
    if (outcome != OnlineDiskUpload::Outcome::Uploaded) {
        stop();
        // Only a refusal blames the name or password; other outcomes are reported as a connection
        // problem. The address is shown there without its user part, so a password written into it
        // doesn't appear in the alert.
        if (outcome == OnlineDiskUpload::Outcome::CredentialsRefused)
            PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_InvalidUserOrPasswordMessage"),
                                       text("_DotMacWebSitePane_InvalidUserOrPasswordInformative"));
        else
            PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_UploadFailedMessage"),
                                       formatString(text("_DotMacWebSitePane_NoConnectionInformative"),
                                                    m_account.address.toString(QUrl::RemoveUserInfo)));
        return;
    }
    // Stored only now that the server has accepted it, so a mistyped password doesn't replace a
    // working one. The program's own account is left out because its password came from the store.
    if (m_useOtherAccount->isChecked())
        CredentialStore::writePassword(credentialService(), name, password);

    // The site, generated into a private folder of this run.
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    // Held as a member because the upload reads the folder after this function has returned;
    // stop() releases it, which deletes the files.
    m_site = std::make_unique<QTemporaryDir>();
    if (!context || !m_site->isValid()) {
        stop();
        return;
    }
    const QVariantMap description = functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    Result<void> written = success();
    {
        // Declared before the generator, which gets only a bare pointer to it and so must be
        // destroyed first. The braces end this progress before the upload's sheet opens.
        const std::unique_ptr<Progress> progress = PublishingSeams::newProgress(window());
        WebSiteExport generator(m_site->path(), *context, description);
        generator.setProgressWindow(progress.get());
        written = generator.startExport();
    }
    if (!written) {
        stop();
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_UploadFailedMessage"), written.error());
        return;
    }

    m_progress = PublishingSeams::newProgress(window());
    m_progress->setIconName(u"LargeDotMacIcon.png"_s);
    m_progress->setHeadline(text("_DotMacWebSitePane_ProgressWindowHeadlineUpload"));
    m_progress->setProgress(0);
    m_progress->open();
    // The first 10 percent stand for the work already done; the upload fills the rest up to 100.
    m_progress->setProgress(10);
    m_upload->setProgressHandler([this](int entry, int entries) {
        if (!m_progress)
            return;
        // The entry counts from 0 and the text from 1: entry 3 of 12 reads as 4 of 12. At the end
        // entry 12 would give 13, so qMin holds the text at 12.
        m_progress->setInformativeText(formatString(
            text("_DotMacWebSitePane_ProgressWindowInformativeUpload"), qMin(entry + 1, entries), entries));
        // Entry 3 of 12 gives 3 / 12 * 90 + 10 = 32.5, and entry 12 gives 100. With no entries the
        // bar goes straight to 100, which avoids a division by zero.
        m_progress->setProgress(entries > 0 ? double(entry) / entries * 90 + 10 : 100);
    });
    // Takes the place of the sign-in handler, so the next result goes to uploadFinished() and not
    // to credentialsChecked() again.
    m_upload->setFinishedHandler(
        [this, name, site](OnlineDiskUpload::Outcome outcome, const QString &message) {
            uploadFinished(outcome, message, name, site);
        });
    m_upload->start(m_site->path(), m_account, site);
}

void DotMacWebSitePane::uploadFinished(OnlineDiskUpload::Outcome outcome, const QString &message,
                                       const QString &name, const QString &site)
{
    // Comes first for each outcome: the sheet and the generated files are gone and the button
    // works again before an alert or the next pane appears. The account name and folder arrive as
    // arguments, so they don't depend on the state cleared here.
    stop();
    if (outcome == OnlineDiskUpload::Outcome::CredentialsRefused) {
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_InvalidUserOrPasswordMessage"),
                                   text("_DotMacWebSitePane_InvalidUserOrPasswordInformative"));
        return;
    }
    if (outcome == OnlineDiskUpload::Outcome::Failed) {
        PublishingSeams::showAlert(window(), text("_DotMacWebSitePane_UploadFailedMessage"), message);
        return;
    }
    // On the next turn: the path retires this pane, which must first leave the upload's handler.
    QPointer<PathPaneContainerController> container = pathPaneContainerController();
    auto next = FunctionPaneDescription::create(u"DotMacSuccessWebSitePane"_s,
                                                functionPaneDescription()->managedObjectContext());
    // These two keys are the ones DotMacSuccessWebSitePane reads to build the address, so they
    // must be changed in both places together.
    next->localFunctionPaneAttributes().insert(u"dotMacName"_s, name);
    next->localFunctionPaneAttributes().insert(u"siteName"_s, site);
    QTimer::singleShot(0, container, [container, next] {
        if (container)
            container->appendFunctionPaneWithFunctionPaneDescription(next);
    });
}

// Ends a run both early and late: the sheet and the folder may not exist yet, and then nothing
// happens to them. Resetting m_site deletes the generated site from the disk, so this must not be
// called while the upload still reads it. The password is removed from memory here, while the
// address and name stay until the next run overwrites them.
void DotMacWebSitePane::stop()
{
    m_running = false;
    if (m_progress) {
        m_progress->close();
        m_progress.reset();
    }
    m_site.reset();
    m_account.password.clear();
    if (m_startButton)
        m_startButton->setEnabled(true);
}
