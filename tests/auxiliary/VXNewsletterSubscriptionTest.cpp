/*
 * Compares the multipart/form-data encoder's output byte for byte, then drives the newsletter form
 * from the click to the server. The fixture points the service address in the shared UserDefaults
 * at a loopback server, supplies a fixed address card, collects alerts in a list and opens the
 * form as a sheet. send() clicks OK and waits for sendEnded, and field() reads the posted values
 * back out of the request the server recorded. The settings and the default locale outlive a test,
 * so they are reset at its end.
 */
#include "auxiliary/VXNewsletterSubscription.h"
#include "auxiliary/MultipartForm.h"
#include "auxiliary/TessalineBundle.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MultipartForm, OneFieldGivesTheBodyLineByLine)
{
    // The caller chooses the boundary, so the expected bytes can be written out in full. A part is
    // the boundary line, its header, an empty line and the value; the closing line adds two dashes
    // after the boundary.
    EXPECT_EQ(MultipartForm::dataForPOSTWithDictionary({{QStringLiteral("a"), QStringLiteral("b")}},
                                                       QStringLiteral("X")),
              QByteArray("--X\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nb\r\n--X--\r\n"));
    // Without fields the closing line stands alone.
    EXPECT_EQ(MultipartForm::dataForPOSTWithDictionary({}, QStringLiteral("X")), QByteArray("--X--\r\n"));
}

TEST(MultipartForm, FilesDataOtherValuesAndHostileNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The quotes in the file name must come back escaped in the filename attribute.
    QFile file(dir.filePath(QStringLiteral("photo \"1\".jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("JPEGDATA");
    file.close();
    const QByteArray body = MultipartForm::dataForPOSTWithDictionary(
        {{QStringLiteral("upload"), QUrl::fromLocalFile(file.fileName())},
         {QStringLiteral("blob"), QByteArray("\x00\x01", 2)},
         {QStringLiteral("number"), 42},
         {QStringLiteral("evil\"\r\nX-Injected: 1"), QStringLiteral("v")}},
        QStringLiteral("B"));
    // Parts keep the order in which they were given. The number yields just a boundary and an
    // empty line, without name or value. In the last name the quote gets a backslash and the line
    // break is dropped, giving evil\"X-Injected: 1 on a single line.
    const QByteArray expected =
        QByteArray(
            "--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"photo \\\"1\\\".jpg\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\nJPEGDATA\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"blob\"; filename=\"blob\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n") +
        QByteArray("\x00\x01", 2) +
        QByteArray("\r\n--B\r\n\r\n"
                   "--B\r\nContent-Disposition: form-data; name=\"evil\\\"X-Injected: 1\"\r\n\r\nv\r\n"
                   "--B--\r\n");
    EXPECT_EQ(body, expected);
    // A line break kept in the name would start a header line of its own, which this looks for
    // apart from the exact comparison.
    EXPECT_FALSE(body.contains("\r\nX-Injected"));
}

// The part of a multipart body named `name`.
QString field(const QByteArray &body, const QByteArray &boundary, const QString &name)
{
    // The marker runs from the name to the empty line after the headers, so the value starts right
    // behind it and ends before the next boundary. File parts do not match, as a filename follows
    // their name. A missing part gives an empty string, just like an empty field.
    const QByteArray marker = "name=\"" + name.toUtf8() + "\"\r\n\r\n";
    const qsizetype start = body.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype from = start + marker.size();
    return QString::fromUtf8(body.mid(from, body.indexOf(QByteArray("\r\n--" + boundary), from) - from));
}

class NewsletterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler reads m_response when a request arrives, so a test can change the reply at
        // any time before it sends.
        m_server.setHandler([this](const LoopbackHttpServer::Request &) { return m_response; });
        UserDefaults::standard().setValue(VXNewsletterSubscription::serviceURLKey(),
                                          m_server.url(QStringLiteral("/base")).toString());
        // A mark left by an earlier run would make the checks for a new subscription pass or fail
        // wrongly.
        UserDefaults::standard().removeValue(QStringLiteral("hasSubscribedToNewsletter"));
        m_form = new VXNewsletterSubscription;
        // The card has to be in place before openAsSheet, since the first test expects the opened
        // form to show it already.
        m_form->setOwnCardProvider([] {
            return VXNewsletterSubscription::OwnCard{QStringLiteral("Ada"), QStringLiteral("Byron"),
                                                     QStringLiteral("ada@example.org")};
        });
        m_form->setAlertHandler(
            [this](QWidget *, const QString &message, const QString &) { m_alerts.append(message); });
        m_form->setDelegate([this] { ++m_subscribed; });
        m_parent.resize(640, 420);
        m_parent.show();
        m_form->openAsSheet(&m_parent);
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(VXNewsletterSubscription::serviceURLKey());
        UserDefaults::standard().removeValue(QStringLiteral("hasSubscribedToNewsletter"));
        QLocale::setDefault(QLocale::c());
    }

    bool send()
    {
        // The spy must exist before the click, because the signal may come during it. In that case
        // wait() would sit waiting for a second signal, hence the isEmpty test. A timeout returns
        // false, the same as a failed sending.
        QSignalSpy ended(m_form, &VXNewsletterSubscription::sendEnded);
        QTest::mouseClick(m_form->okButton(), Qt::LeftButton);
        if (ended.isEmpty() && !ended.wait())
            return false;
        return ended.first().first().toBool();
    }

    LoopbackHttpServer m_server;
    LoopbackHttpServer::Response m_response{200, {}, "thanks"};
    QMainWindow m_parent;
    VXNewsletterSubscription *m_form = nullptr; // belongs to m_parent
    QStringList m_alerts;
    // Counts the delegate's calls, which the tests expect once after a success and not at all
    // after failures.
    int m_subscribed = 0;
};

TEST_F(NewsletterTest, TheFormProposesTheCardAndSendsTheFieldsAsTyped)
{
    QDialog *window = m_form->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(m_form->isOpenAsSheet());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->size(), QSize(500, 260));
    EXPECT_EQ(m_form->firstNameTextField()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(m_form->eMailAddressTextField()->text(), QStringLiteral("ada@example.org"));
    EXPECT_EQ(m_form->languageSelectionPopUp()->currentText(),
              TessalineBundle::localizedString(QStringLiteral("_ENGLISH")));
    EXPECT_TRUE(m_form->indicator()->isHidden());
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, QStringLiteral("newsletter-sheet")).ok());

    // The proposed last name is cleared first, or the typed text would be added to it.
    m_form->lastNameTextField()->clear();
    QTest::keyClicks(m_form->lastNameTextField(), QStringLiteral("Lovelace \"Countess\""));
    // Entry 1 is German and must arrive at the server as "de".
    m_form->languageSelectionPopUp()->setCurrentIndex(1);
    EXPECT_TRUE(send());
    ASSERT_EQ(m_server.requests().size(), 1);
    const LoopbackHttpServer::Request &request = m_server.requests().first();
    EXPECT_EQ(request.path, QStringLiteral("/base/_newsletter/subscribe"));
    const QByteArray type = request.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
    // The form chooses the boundary itself, so it is taken from the header before the body can be
    // searched.
    const QByteArray boundary = type.mid(int(qstrlen("multipart/form-data; boundary=")));
    EXPECT_TRUE(request.header("Cookie").isEmpty());
    EXPECT_EQ(field(request.body, boundary, QStringLiteral("firstname")), QStringLiteral("Ada"));
    // Quotes in a value arrive unchanged, unlike quotes in a field name, which are escaped.
    EXPECT_EQ(field(request.body, boundary, QStringLiteral("lastname")),
              QStringLiteral("Lovelace \"Countess\""));
    EXPECT_EQ(field(request.body, boundary, QStringLiteral("email")), QStringLiteral("ada@example.org"));
    EXPECT_EQ(field(request.body, boundary, QStringLiteral("lng")), QStringLiteral("de"));
    EXPECT_TRUE(field(request.body, boundary, QStringLiteral("source"))
                    .startsWith(QStringLiteral("InAppNewsletter-")));
    EXPECT_EQ(m_subscribed, 1);
    EXPECT_TRUE(VXNewsletterSubscription::hasAlreadySubscribedToNewsletter());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(NewsletterTest, ARedirectCountsAsSuccessAndIsNotFollowed)
{
    // The redirect leads back to the same server, so following it would show up there as a second
    // request.
    m_response = {302, {{"Location", m_server.url(QStringLiteral("/elsewhere")).toString().toUtf8()}}, {}};
    EXPECT_TRUE(send());
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(VXNewsletterSubscription::hasAlreadySubscribedToNewsletter());
}

TEST_F(NewsletterTest, AFailureKeepsTheFormOpenForAnotherTry)
{
    for (int status : {500, 404}) {
        m_response = {status, {}, "no"};
        // Each round expects exactly one alert, so the last round's must go. The form is the same
        // one throughout, and the second click works only because the first failure enabled OK
        // again.
        m_alerts.clear();
        EXPECT_FALSE(send()) << status;
        EXPECT_EQ(m_alerts, QStringList{TessalineBundle::localizedString(
                                QStringLiteral("_NewsletterSubscription_SubscriptionFailedMessage"))});
        EXPECT_TRUE(m_form->window()->isVisible());
        EXPECT_TRUE(m_form->okButton()->isEnabled());
        EXPECT_TRUE(m_form->cancelButton()->isEnabled());
        EXPECT_TRUE(m_form->indicator()->isHidden());
        EXPECT_FALSE(VXNewsletterSubscription::hasAlreadySubscribedToNewsletter());
    }
    EXPECT_EQ(m_subscribed, 0);
    // With an empty service address sending fails before a request goes out, so the count stays at
    // the two from the 500 and 404 rounds.
    UserDefaults::standard().setValue(VXNewsletterSubscription::serviceURLKey(), QString());
    EXPECT_FALSE(send());
    EXPECT_EQ(m_server.requests().size(), 2);
    QTest::mouseClick(m_form->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(m_form->window()->isVisible());
}

TEST(NewsletterLanguage, AGermanLocaleStartsOnGerman)
{
    // The locale must be set before the form opens, as it decides the language selected at the
    // start.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    VXNewsletterSubscription form;
    form.setOwnCardProvider([] { return VXNewsletterSubscription::OwnCard{}; });
    form.openAsSheet(nullptr);
    // The entry's data is 1 for German, the same number as its index in the form test.
    EXPECT_EQ(form.languageSelectionPopUp()->currentData().toInt(), 1);
    EXPECT_TRUE(form.firstNameTextField()->text().isEmpty());
    EXPECT_TRUE(form.eMailAddressTextField()->text().isEmpty());
    form.cancel();
    // The checks above are EXPECTs, which do not leave the test on failure, so the locale is reset
    // in that case too.
    QLocale::setDefault(QLocale::c());
}

} // namespace
