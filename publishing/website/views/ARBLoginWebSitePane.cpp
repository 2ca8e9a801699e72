/*
 * Checks a user name and password with the publishing service and, when they are accepted, appends
 * the manage pane with both in its attributes. buildInterface makes the widgets and must have run
 * before nibDidLoad, which fills and connects them. loginToARB sends the check through the client,
 * whose pendingChanged signal leads to showPending, so the buttons follow the request and no busy
 * flag is kept here. registerToARB opens the registration pane without asking the service.
 */
#include "publishing/website/views/ARBLoginWebSitePane.h"

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ProgressIndicator.h"
#include "model/FunctionPaneDescription.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "publishing/website/TreePublishingClient.h"
#include "publishing/website/views/ARBPaneSupport.h"
#include "publishing/website/views/PublishingPaneLayout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString lastLoginNameKey = QStringLiteral("lastLoginName");
const QString connectionName = QStringLiteral("loginConnection");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

ARBLoginWebSitePane::ARBLoginWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description)), m_client(new TreePublishingClient(this))
{
}

ARBLoginWebSitePane::~ARBLoginWebSitePane() = default;

QString ARBLoginWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_ARBLoginWebSitePaneName"_s);
}

QImage ARBLoginWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"ARBWebSiteListIcon.png"_s);
}

// With this empty default, nibDidLoad skips the password lookup until a name has been stored.
// Other keys go to the base class.
QVariant ARBLoginWebSitePane::defaultValueForKey(const QString &key) const
{
    if (key == lastLoginNameKey)
        return QString();
    return BaseFunctionPaneController::defaultValueForKey(key);
}

QWidget *ARBLoginWebSitePane::buildInterface(const QString &)
{
    PublishingPaneLayout::SignInFields fields;
    // Fills fields with the widgets it makes; the two buttons are then added to the button row it
    // provides.
    QWidget *content =
        PublishingPaneLayout::signInInterface(text("_ARBLoginWebSitePane_Explanation"), fields);
    m_loginName = fields.name;
    m_loginPassword = fields.password;
    m_progressIndicator = fields.indicator;
    m_registerButton = new QPushButton(text("_ARBLoginWebSitePane_RegisterButton"), content);
    m_registerButton->setObjectName(u"registerButton"_s);
    fields.buttons->addWidget(m_registerButton);
    m_loginButton = new QPushButton(text("_ARBLoginWebSitePane_LoginButton"), content);
    m_loginButton->setObjectName(u"loginButton"_s);
    m_loginButton->setDefault(true);
    fields.buttons->addWidget(m_loginButton);
    return content;
}

void ARBLoginWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    m_loginName->setText(valueForKey(lastLoginNameKey).toString());
    if (!m_loginName->text().isEmpty()) {
        // The password may arrive after the pane is gone, so the callback holds a guarded pointer
        // to the field instead of the pane.
        QPointer<QLineEdit> field = m_loginPassword;
        CredentialStore::readPassword(ARBPaneSupport::credentialService(), m_loginName->text(),
                                      [field](const std::optional<QString> &password) {
                                          // Text the user has typed in the meantime wins over the
                                          // stored password.
                                          if (field && password && field->text().isEmpty())
                                              field->setText(*password);
                                      });
    }
    // The signal can come without a changed name, for instance on Return, so the preference is
    // written only when the name differs.
    connect(m_loginName, &QLineEdit::editingFinished, this, [this] {
        if (m_loginName->text() != valueForKey(lastLoginNameKey).toString())
            setValueForKey(m_loginName->text(), lastLoginNameKey);
    });
    connect(m_client, &TreePublishingClient::pendingChanged, this, [this] { showPending(); });
    connect(m_loginButton, &QPushButton::clicked, this, [this] { loginToARB(); });
    connect(m_loginPassword, &QLineEdit::returnPressed, this, [this] { loginToARB(); });
    connect(m_registerButton, &QPushButton::clicked, this, [this] { registerToARB(); });
}

bool ARBLoginWebSitePane::isLoggingIn() const
{
    return m_client->isPending(connectionName);
}

void ARBLoginWebSitePane::showPending()
{
    const bool pending = isLoggingIn();
    PublishingPaneLayout::showBusy(m_progressIndicator, pending);
    m_loginButton->setEnabled(!pending);
    m_registerButton->setEnabled(!pending);
}

// Reached from the button and from Return in the password field. showPending does not disable that
// field, so the pending test here is what stops a second request.
void ARBLoginWebSitePane::loginToARB()
{
    if (isLoggingIn())
        return;
    const QString name = m_loginName->text();
    const QString password = m_loginPassword->text();
    // Empty input gets the same alert as a refused sign-in and is not sent.
    if (name.isEmpty() || password.isEmpty()) {
        ARBPaneSupport::showAlert(this, "_WebSiteLoginToARBPane_WrongUserMessage",
                                  "_WebSiteLoginToARBPane_WrongUserInformative");
        return;
    }
    // Stored before the answer is known, so a refused name is remembered too.
    if (name != valueForKey(lastLoginNameKey).toString())
        setValueForKey(name, lastLoginNameKey);
    // Name and password are captured by value: the next pane gets the pair that was checked, even
    // if the fields have been edited since.
    const bool sent =
        m_client->send(connectionName, TreePublishingService::checkUser(name, password), nullptr,
                       [this, name, password](const Result<QByteArray> &reply) {
                           if (!reply) {
                               ARBPaneSupport::showConnectionError(this, reply.error());
                               return;
                           }
                           // A reply that reads as 0 means the pair was not accepted; other values
                           // count as signed in.
                           if (TreePublishingService::integerValue(*reply) == 0) {
                               ARBPaneSupport::showAlert(this, "_WebSiteLoginToARBPane_WrongUserMessage",
                                                         "_WebSiteLoginToARBPane_WrongUserInformative");
                               return;
                           }
                           auto next = FunctionPaneDescription::create(
                               u"ARBManageWebSitePane"_s, functionPaneDescription()->managedObjectContext());
                           next->localFunctionPaneAttributes().insert(u"loginName"_s, name);
                           next->localFunctionPaneAttributes().insert(u"loginPassword"_s, password);
                           // Without a container the new pane is not shown anywhere and is
                           // dropped.
                           if (PathPaneContainerController *container = pathPaneContainerController())
                               container->appendFunctionPaneWithFunctionPaneDescription(next);
                       });
    // A request that was not sent brings no error of its own, so the alert is shown without one.
    if (!sent)
        ARBPaneSupport::showConnectionError(this);
}

// The new pane gets the object context, but neither the typed name nor the password.
void ARBLoginWebSitePane::registerToARB()
{
    auto next = FunctionPaneDescription::create(u"ARBRegisterWebSitePane"_s,
                                                functionPaneDescription()->managedObjectContext());
    if (PathPaneContainerController *container = pathPaneContainerController())
        container->appendFunctionPaneWithFunctionPaneDescription(next);
}
