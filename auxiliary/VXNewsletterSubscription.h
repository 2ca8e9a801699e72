#pragma once
// The newsletter form: a sheet that proposes the user's name and e-mail address, lets the user
// pick the newsletter's language and sends the form to the maker's newsletter service (the
// setting "VXNewsletterServiceURL" plus "/_newsletter/subscribe"; empty means the send fails) as a
// multipart form. Redirects are not followed: a 302 counts as success, as a 200 does. Main thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include <QDialog>
#include <QNetworkReply>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QWidget;

class VXNewsletterSubscription final : public QObject {
    Q_OBJECT
public:
    struct OwnCard {
        QString firstName;
        QString lastName;
        QString email;
    };
    using OwnCardProvider = std::function<OwnCard()>;
    using AlertHandler =
        std::function<void(QWidget *window, const QString &message, const QString &informative)>;

    static QString serviceURLKey(); // "VXNewsletterServiceURL"
    static bool hasAlreadySubscribedToNewsletter();

    explicit VXNewsletterSubscription(QObject *parent = nullptr);
    ~VXNewsletterSubscription() override;

    // Called after a successful subscription.
    void setDelegate(std::function<void()> didSubscribeToNewsletter)
    {
        m_didSubscribe = std::move(didSubscribeToNewsletter);
    }
    // Where the proposed name and address come from (default: the account's full name, no address).
    void setOwnCardProvider(OwnCardProvider provider) { m_ownCard = std::move(provider); }
    void setAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }

    // Builds the window and shows it as a sheet on the parent window; the form then belongs to
    // that window unless it has an owner already.
    void openAsSheet(QWidget *parent);
    bool isOpenAsSheet() const { return m_isOpenAsSheet; }
    // The subscribe button: sends the form.
    void ok();
    // The cancel button: closes the form.
    void cancel();

    QDialog *window() const;
    QLineEdit *firstNameTextField() const { return m_firstName; }
    QLineEdit *lastNameTextField() const { return m_lastName; }
    QLineEdit *eMailAddressTextField() const { return m_email; }
    QComboBox *languageSelectionPopUp() const { return m_language; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QProgressBar *indicator() const { return m_indicator; }
    bool isSending() const { return m_reply != nullptr; }

Q_SIGNALS:
    void sendEnded(bool subscribed);

private:
    void createGUI();
    void finished();
    void failed();

    // Owned here, or by the parent window while shown as its sheet.
    QPointer<QDialog> m_window;
    bool m_isOpenAsSheet = false;
    QLabel *m_description = nullptr;
    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLineEdit *m_email = nullptr;
    QComboBox *m_language = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QProgressBar *m_indicator = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    std::function<void()> m_didSubscribe;
    OwnCardProvider m_ownCard;
    AlertHandler m_alertHandler;
};
