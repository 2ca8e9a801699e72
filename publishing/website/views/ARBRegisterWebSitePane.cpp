/*
 * Takes a name and password, asks the publishing service to create the account and, on success,
 * remembers the login and returns to the previous pane. The button and the Return key both lead to
 * registerToARB, which checks the input and sends one request through the client. The client's
 * pendingChanged signal drives the indicator and the button, so no busy flag is kept here. The
 * reply handler either shows an alert or passes the data to accountCreated.
 */
#include "publishing/website/views/ARBRegisterWebSitePane.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ProgressIndicator.h"
#include "model/FunctionPaneDescription.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "publishing/website/TreePublishingClient.h"
#include "publishing/website/views/ARBPaneSupport.h"
#include "publishing/website/views/PublishingPaneLayout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Names the request at the client; sending and isRegistering must use the same name, or the busy
// state would never match.
const QString connectionName = QStringLiteral("loginConnection");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

ARBRegisterWebSitePane::ARBRegisterWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description)), m_client(new TreePublishingClient(this))
{
}

ARBRegisterWebSitePane::~ARBRegisterWebSitePane() = default;

QString ARBRegisterWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_ARBRegisterWebSitePaneName"_s);
}

QImage ARBRegisterWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"ARBWebSiteListIcon.png"_s);
}

// The shared sign-in layout creates the fields and indicator and hands them back through the
// struct. Only the button is made here, as a child of the content widget, and put in the layout's
// button row.
QWidget *ARBRegisterWebSitePane::buildInterface(const QString &)
{
    PublishingPaneLayout::SignInFields fields;
    QWidget *content =
        PublishingPaneLayout::signInInterface(text("_ARBRegisterWebSitePane_Explanation"), fields);
    m_loginName = fields.name;
    m_loginPassword = fields.password;
    m_progressIndicator = fields.indicator;
    m_registerButton = new QPushButton(text("_ARBRegisterWebSitePane_RegisterButton"), content);
    m_registerButton->setObjectName(u"registerButton"_s);
    m_registerButton->setDefault(true);
    fields.buttons->addWidget(m_registerButton);
    return content;
}

// Connects the widgets made by buildInterface, which must therefore have run before.
void ARBRegisterWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    connect(m_client, &TreePublishingClient::pendingChanged, this, [this] {
        const bool pending = isRegistering();
        PublishingPaneLayout::showBusy(m_progressIndicator, pending);
        m_registerButton->setEnabled(!pending);
    });
    connect(m_registerButton, &QPushButton::clicked, this, [this] { registerToARB(); });
    connect(m_loginPassword, &QLineEdit::returnPressed, this, [this] { registerToARB(); });
}

bool ARBRegisterWebSitePane::isRegistering() const
{
    return m_client->isPending(connectionName);
}

void ARBRegisterWebSitePane::registerToARB()
{
    // Disabling the button does not stop Return in the password field from arriving here, so a
    // second request is refused while one is pending.
    if (isRegistering())
        return;
    const QString name = m_loginName->text();
    const QString password = m_loginPassword->text();
    if (name.isEmpty() || password.isEmpty()) {
        ARBPaneSupport::showAlert(this, "_ARBRegisterWebSitePane_MissingLogInNamePasswordMessage",
                                  "_ARBRegisterWebSitePane_MissingLogInNamePasswordInformative");
        return;
    }
    // A name such as "a&b" is turned down before anything is sent, with the same alert as a name
    // already in use.
    if (name.contains(u'&')) {
        ARBPaneSupport::showAlert(this, "_ARBRegisterWebSitePane_UserNameTakenMessage",
                                  "_ARBRegisterWebSitePane_UserNameTakenInformative");
        return;
    }
    // Name and password are captured by value because the fields stay editable while the request
    // runs; what is stored later must be what was sent.
    const bool sent =
        m_client->send(connectionName, TreePublishingService::createUser(name, password), nullptr,
                       [this, name, password](const Result<QByteArray> &reply) {
                           if (!reply) {
                               ARBPaneSupport::showConnectionError(this, reply.error());
                               return;
                           }
                           // An answer of 0 means the name is taken, 2 means the account now
                           // exists.
                           const qint64 answer = TreePublishingService::integerValue(*reply);
                           if (answer == 0)
                               ARBPaneSupport::showAlert(this, "_ARBRegisterWebSitePane_UserNameTakenMessage",
                                                         "_ARBRegisterWebSitePane_UserNameTakenInformative");
                           else if (answer == 2)
                               accountCreated(name.trimmed(), password);
                       });
    if (!sent)
        ARBPaneSupport::showConnectionError(this);
}

// The caller passes the trimmed name, so " anna " is remembered as "anna" and the password is
// filed under that same name. A failed write to the secret store is only logged and does not hold
// up the return to the previous pane. The store's callback captures nothing, so it may run after
// this pane is gone.
void ARBRegisterWebSitePane::accountCreated(const QString &name, const QString &password)
{
    UserDefaults::standard().setValue(u"ARBLoginWebSitePane_lastLoginName"_s, name);
    CredentialStore::writePassword(ARBPaneSupport::credentialService(), name, password,
                                   [](const Result<void> &stored) {
                                       if (!stored)
                                           qWarning("The password could not be put into the secret store: %s",
                                                    qPrintable(stored.error()));
                                   });
    // This pane goes with the path's change: leave its reply handler first.
    QPointer<PathPaneContainerController> container = pathPaneContainerController();
    // The weak pointer covers a container destroyed before the timer fires.
    QTimer::singleShot(0, container, [container] {
        if (container)
            container->removeLastFunctionPane();
    });
}
