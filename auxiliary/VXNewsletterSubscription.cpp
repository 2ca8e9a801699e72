/*
 * Shows a fixed-size subscription form and posts its contents to a configured service. Opening
 * builds the window on first use and fills in the proposed name; sending locks the buttons, builds
 * the request and leaves the outcome to the reply's finished signal. Success is stored in the user
 * defaults, announced and closes the form, while a failure shows an alert and unlocks the form for
 * another try. The reply pointer doubles as the sign that a request is under way.
 */
#include "auxiliary/VXNewsletterSubscription.h"

#include "auxiliary/MultipartForm.h"
#include "auxiliary/TessalineBundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int contentWidth = 500;
constexpr int contentHeight = 260;

// A rectangle given from the bottom-left of the content area, in Qt's top-left terms.
QRect fromBottomLeft(int x, int y, int width, int height)
{
    // Qt counts y from the top, so the bottom edge is turned round: y 24 with height 24 gives 260
    // - 24 - 24 = 212 as the top.
    return {x, contentHeight - y - height, width, height};
}

// The account's full name from the password database; no address is known there.
VXNewsletterSubscription::OwnCard accountCard()
{
    VXNewsletterSubscription::OwnCard card;
    // The lookup can answer null and the name field can be missing; the card then stays empty and
    // the form opens with blank fields.
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_gecos) {
        // The field holds comma-separated parts with the full name first. It is split at the last
        // space, so "One Two Three" gives the first name "One Two" and the last name "Three"; a
        // single word becomes the first name.
        const QString fullName = QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
        const qsizetype space = fullName.lastIndexOf(u' ');
        card.firstName = space < 0 ? fullName : fullName.left(space);
        card.lastName = space < 0 ? QString() : fullName.mid(space + 1);
    }
    return card;
}

QLabel *label(QWidget *parent, const char *key, QRect frame)
{
    auto *made = new QLabel(TessalineBundle::localizedString(key), parent);
    made->setTextFormat(Qt::PlainText);
    made->setGeometry(frame);
    made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return made;
}

} // namespace

QString VXNewsletterSubscription::serviceURLKey()
{
    return QStringLiteral("VXNewsletterServiceURL");
}

bool VXNewsletterSubscription::hasAlreadySubscribedToNewsletter()
{
    return UserDefaults::standard().boolean(QStringLiteral("hasSubscribedToNewsletter"));
}

// The default alert handler blocks in the message box's own event loop until the user closes it;
// failed() relies on this order. A handler set in its place may return at once.
VXNewsletterSubscription::VXNewsletterSubscription(QObject *parent)
    : QObject(parent), m_ownCard(accountCard),
      m_alertHandler([](QWidget *window, const QString &message, const QString &informative) {
          QMessageBox box(window);
          box.setWindowModality(Qt::WindowModal);
          box.setTextFormat(Qt::PlainText);
          box.setText(message);
          box.setInformativeText(informative);
          box.exec();
      })
{
}

VXNewsletterSubscription::~VXNewsletterSubscription()
{
    if (m_reply)
        m_reply->abort();
    // When a parent window has already deleted the sheet, the guarded pointer is null and this
    // does nothing.
    delete m_window.data();
}

QDialog *VXNewsletterSubscription::window() const
{
    return m_window;
}

void VXNewsletterSubscription::createGUI()
{
    // The window is built once and only hidden afterwards, so opening it again shows what was
    // typed before. The field pointers are null until this has run.
    if (m_window)
        return;
    m_window = new QDialog;
    QDialog *window = m_window;
    window->setObjectName(QStringLiteral("NewsletterSubscription"));
    window->setFixedSize(contentWidth, contentHeight);

    m_indicator = new QProgressBar(window);
    // An empty range makes the bar show activity without a percentage.
    m_indicator->setRange(0, 0);
    m_indicator->setTextVisible(false);
    m_indicator->setGeometry(fromBottomLeft(24, 24, 24, 24));
    m_indicator->hide();

    m_okButton =
        new QPushButton(TessalineBundle::localizedString("_NewsletterSubscription_SubscribeButton"), window);
    m_okButton->setGeometry(fromBottomLeft(330, 16, 150, 24));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(TessalineBundle::localizedString("_CANCEL"), window);
    m_cancelButton->setGeometry(fromBottomLeft(210, 16, 120, 24));
    // Dialog buttons take the Return key when focused unless this is off; Return thus stays with
    // the subscribe button.
    m_cancelButton->setAutoDefault(false);
    connect(m_okButton, &QPushButton::clicked, this, &VXNewsletterSubscription::ok);
    connect(m_cancelButton, &QPushButton::clicked, this, &VXNewsletterSubscription::cancel);
    // Escape cancels, as the cancel button's key equivalent.
    connect(window, &QDialog::rejected, this, &VXNewsletterSubscription::cancel);

    const OwnCard card = m_ownCard ? m_ownCard() : OwnCard();
    label(window, "_NewsletterSubscription_LanguageSelectionLabel", fromBottomLeft(0, 68, 200, 20));
    m_language = new QComboBox(window);
    m_language->addItem(TessalineBundle::localizedString("_ENGLISH"), 0);
    m_language->addItem(TessalineBundle::localizedString("_GERMAN"), 1);
    // The choice goes by the territory at the end of the locale name: "de_DE" selects German,
    // "de_AT" leaves English.
    if (QLocale().name().endsWith(QStringLiteral("DE")))
        m_language->setCurrentIndex(1);
    m_language->setGeometry(fromBottomLeft(207, 70, 272, 22));

    // Each row carries the address of the member that the loop fills. Heights count from the
    // bottom, so the first name at 160 is the top row: 260 - 160 - 22 = 78 from the top.
    const struct {
        const char *key;
        int y;
        QLineEdit **field;
        QString value;
    } rows[] = {
        {"_NewsletterSubscription_EmailLabel", 100, &m_email, card.email},
        {"_NewsletterSubscription_LastNameLabel", 130, &m_lastName, card.lastName},
        {"_NewsletterSubscription_FirstNameLabel", 160, &m_firstName, card.firstName},
    };
    for (const auto &row : rows) {
        label(window, row.key, fromBottomLeft(0, row.y - 2, 200, 20));
        *row.field = new QLineEdit(row.value, window);
        (*row.field)->setGeometry(fromBottomLeft(210, row.y, 266, 22));
    }
    // Without these calls the Tab key would follow the order of creation, which starts with the
    // buttons and then runs through the rows from the bottom up. Each call continues the chain
    // where the one before ended.
    QWidget::setTabOrder(m_firstName, m_lastName);
    QWidget::setTabOrder(m_lastName, m_email);
    QWidget::setTabOrder(m_email, m_language);
    QWidget::setTabOrder(m_language, m_okButton);
    QWidget::setTabOrder(m_okButton, m_cancelButton);

    m_description =
        new QLabel(TessalineBundle::localizedString("_NewsletterSubscription_DescriptionLabel"), window);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    QFont small = m_description->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_description->setFont(small);
    m_description->setGeometry(fromBottomLeft(24, 190, 452, 50));
}

void VXNewsletterSubscription::openAsSheet(QWidget *parent)
{
    createGUI();
    if (!this->parent() && parent)
        setParent(parent);
    m_isOpenAsSheet = true;
    // Giving a widget a new parent hides it and resets its window flags, so the flags are passed
    // again. The modality has to be set before show(), as a visible window does not take up the
    // change.
    m_window->setParent(parent, Qt::Dialog);
    m_window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_window->show();
    m_firstName->setFocus();
}

void VXNewsletterSubscription::ok()
{
    // A second press while a request runs is ignored, and before the window is built there are no
    // fields to read.
    if (m_reply || !m_window)
        return;
    m_okButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    m_indicator->show();

    const QString base = UserDefaults::standard().string(serviceURLKey()).trimmed();
    // Without a service address nothing is sent; the alert and sendEnded(false) then come before
    // ok() returns.
    if (base.isEmpty()) {
        failed();
        return;
    }
    // The boundary must not occur in any field's text, which a fresh random identifier makes
    // practically certain. The header and the body have to carry the same one.
    const QString boundary = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const MultipartForm::Fields fields{
        {QStringLiteral("firstname"), m_firstName->text()},
        {QStringLiteral("lastname"), m_lastName->text()},
        {QStringLiteral("email"), m_email->text()},
        {QStringLiteral("source"),
         QStringLiteral("InAppNewsletter-%1").arg(QGuiApplication::applicationDisplayName())},
        {QStringLiteral("lng"),
         m_language->currentData().toInt() == 1 ? QStringLiteral("de") : QStringLiteral("en")},
    };
    QNetworkRequest request(TessalineBundle::serviceURL(base, QStringLiteral("/_newsletter/subscribe")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("multipart/form-data; boundary=%1").arg(boundary));
    // The 302 must reach finished() as it is; if Qt followed it, the status of the target page
    // would be judged instead. The two cookie attributes keep stored cookies out of the request
    // and the answer's cookies out of the store.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    m_reply = m_network->post(request, MultipartForm::dataForPOSTWithDictionary(fields, boundary));
    connect(m_reply, &QNetworkReply::finished, this, &VXNewsletterSubscription::finished);
}

void VXNewsletterSubscription::finished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before any callback runs, so that isSending() is already false and a new send is
    // possible from there. The reply is deleted later because its own signal is still being
    // delivered.
    m_reply = nullptr;
    reply->deleteLater();
    // Without an HTTP answer, such as when the connection failed, the attribute is missing and
    // reads as 0, which ends in failed().
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200 || status == 302) {
        // Stored first, so the delegate and the listeners of sendEnded already see the
        // subscription as done.
        UserDefaults::standard().setValue(QStringLiteral("hasSubscribedToNewsletter"), true);
        if (m_didSubscribe)
            m_didSubscribe();
        cancel();
        Q_EMIT sendEnded(true);
        return;
    }
    failed();
}

void VXNewsletterSubscription::failed()
{
    m_alertHandler(m_window,
                   TessalineBundle::localizedString("_NewsletterSubscription_SubscriptionFailedMessage"),
                   TessalineBundle::localizedString("_NewsletterSubscription_SubscriptionFailedInformative"));
    // The form is unlocked only once the alert handler has returned, and listeners hear of the
    // failure after that.
    m_indicator->hide();
    m_okButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    Q_EMIT sendEnded(false);
}

// Hides the form and keeps its contents. A request under way is not aborted, so its result is
// still handled. After Escape the dialog is hidden already and hiding it again changes nothing.
void VXNewsletterSubscription::cancel()
{
    if (!m_window)
        return;
    m_window->hide();
    m_isOpenAsSheet = false;
}
