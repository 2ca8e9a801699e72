// The encyclopedia query against the tests' loopback server: the title only as a query value, the
// localised title as one path segment, the choice of address from the reply, only http and https
// links, and the browser's fallbacks when the query fails or answers nothing useful.

#include "editing/history/WebBrowserWidget.h"
#include "editing/history/WikiAPIInterface.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the encyclopedia lookup from the request that goes out to the address that is shown at
// the end. The fixture points the stored edition address at a loopback server, which answers from
// the status and reply a test sets before it starts a query. One test runs the query object by
// itself, one hands parsed replies straight to the address choice without any request, and the
// last goes through the browser widget and waits for its signals. The table of links needs no
// server and works with the default edition instead.
QDomDocument xml(const char *text)
{
    QDomDocument document;
    document.setContent(QByteArray(text));
    return document;
}

class EncyclopediaQueryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isListening());
        // The members are read when a request arrives, not when the handler is installed, so a
        // test can change status and reply between two queries.
        m_server.setHandler([this](const LoopbackHttpServer::Request &) {
            return LoopbackHttpServer::Response{m_status, {{"Content-Type", "text/xml"}}, m_reply};
        });
        // The defaults outlive the fixture, so TearDown has to take this value out again or later
        // tests would ask a server that is gone.
        UserDefaults::standard().setValue(WikiAPIInterface::editionAddressKey(),
                                          m_server.url(QString()).toString());
    }
    void TearDown() override { UserDefaults::standard().removeValue(WikiAPIInterface::editionAddressKey()); }

    // The address the widget hands to its page after asking about the link.
    QUrl shownFor(const QString &link)
    {
        WebBrowserWidget widget;
        // The spy has to exist before the load starts, or a signal sent early would be missed.
        QSignalSpy loaded(&widget, &WebBrowserWidget::urlLoaded);
        widget.loadLocalizedWikiLink(link);
        // The reply can only come in once the event loop runs, which happens inside the wait
        // below, so the query must still be open here.
        EXPECT_TRUE(widget.isQuerying());
        EXPECT_TRUE(loaded.wait(10000));
        EXPECT_FALSE(widget.isQuerying());
        // After a timeout the list is empty and last() must not be called; the empty address then
        // fails the caller's comparison too.
        return loaded.isEmpty() ? QUrl() : loaded.last().at(0).toUrl();
    }

    LoopbackHttpServer m_server;
    QByteArray m_reply;
    int m_status = 200;
};

TEST_F(EncyclopediaQueryTest, TheTitleTravelsOnlyAsAQueryValue)
{
    m_reply = "<api/>";
    // Unescaped, the ampersand and equals sign would split the query, the hash would start a
    // fragment, and the %20, which is plain text here, would turn into a blank.
    const QString title = u"A&B=C+D #E/F%20G Ü"_s;
    QEventLoop loop;
    bool finished = false;
    // Either callback ends the loop, so the test depends on the request and not on how the reply
    // is judged. Both capture the loop and the flag by reference, which is why those are declared
    // first.
    WikiAPIInterface running(WikiAPIInterface::queryURLForTitle(title),
                             {[&](WikiAPIInterface *, const QDomDocument &) {
                                  finished = true;
                                  loop.quit();
                              },
                              [&](WikiAPIInterface *) {
                                  finished = true;
                                  loop.quit();
                              }});
    running.start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a lost reply ends the wait, not the run
    loop.exec();
    // Tells an end by callback from an end by the timer, which leaves the flag false.
    ASSERT_TRUE(finished);
    ASSERT_EQ(m_server.requests().size(), 1);
    const LoopbackHttpServer::Request &request = m_server.requests().front();
    EXPECT_EQ(request.path, u"/w/api.php"_s);
    // Decoding once must give the title back: its literal %20 has to travel as %2520 to arrive as
    // %20 again.
    EXPECT_EQ(request.query.queryItemValue(u"titles"_s, QUrl::FullyDecoded), title);
    EXPECT_EQ(request.query.queryItemValue(u"action"_s), u"query"_s);
    EXPECT_EQ(request.query.queryItemValue(u"prop"_s), u"langlinks"_s);
    EXPECT_EQ(request.query.allQueryItemValues(u"titles"_s).size(), 1) << "no value split off the title";
    // QUrlQuery leaves a plus as it is, so the comparison above would also accept an unescaped
    // one; only the raw target shows the difference.
    EXPECT_TRUE(request.target.contains("%2B"))
        << "a plus sign is no blank to the server: " << request.target.toStdString();
}

TEST_F(EncyclopediaQueryTest, TheAddressIsChosenFromTheReply)
{
    struct Case {
        const char *name;
        const char *reply;
        const char *expectedPath; // nullptr: no address
    };
    // Blanks in a chosen title become underscores. The normalized fallback, reached with an empty
    // langlinks element, uses the "from" text with its small b, not the "to" text.
    const Case cases[] = {
        {"langlink of the language",
         "<api><query><pages><page><langlinks><ll lang=\"fr\">Bataille</ll><ll lang=\"de\">Schlacht bei "
         "Hastings</ll>"
         "</langlinks></page></pages></query></api>",
         "/wiki/Schlacht_bei_Hastings"},
        {"the last of two wins",
         "<api><query><pages><page><langlinks><ll lang=\"de\">Erste</ll><ll "
         "lang=\"de\">Zweite</ll></langlinks>"
         "</page></pages></query></api>",
         "/wiki/Zweite"},
        {"a slash stays inside the title",
         "<api><query><pages><page><langlinks><ll "
         "lang=\"de\">AC/DC</ll></langlinks></page></pages></query></api>",
         "/wiki/AC%2FDC"},
        {"normalized fallback",
         "<api><query><normalized><n from=\"battle_of_Hastings\" to=\"Battle of Hastings\"/></normalized>"
         "<pages><page><langlinks/></page></pages></query></api>",
         "/wiki/battle_of_Hastings"},
        {"no langlinks element", "<api><query><pages><page/></pages></query></api>", nullptr},
        {"no query", "<api/>", nullptr},
        {"nothing for the language",
         "<api><query><pages><page><langlinks><ll "
         "lang=\"fr\">Bataille</ll></langlinks></page></pages></query></api>",
         nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url =
            WikiAPIInterface::localizedLinkForLanguageIdentifier(u"de"_s, xml(c.reply));
        if (!c.expectedPath) {
            EXPECT_FALSE(url.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(url.has_value()) << c.name;
        // Compared fully encoded, because decoding could hide whether the slash of AC/DC was
        // escaped or had become a second path segment.
        EXPECT_EQ(url->path(QUrl::FullyEncoded), QString::fromUtf8(c.expectedPath)) << c.name;
        // The address is built on the stored edition, so even this test without a request needs
        // the fixture's setting.
        EXPECT_EQ(url->host(), u"127.0.0.1"_s) << c.name;
    }
}

TEST(EncyclopediaLinks, OnlyHttpAndHttpsLinksAreShownAndEscapesStay)
{
    // Relative links resolve against the stored edition; without a stored one they go to the
    // English default that the table expects.
    UserDefaults::standard().removeValue(WikiAPIInterface::editionAddressKey());
    struct Case {
        const char *link;
        const char *expected; // nullptr: refused
    };
    // Existing escapes must not be escaped twice (%C3 would become %25C3), while a bare blank is.
    // A link with neither a scheme nor the leading "wiki/" is refused, not guessed at.
    const Case cases[] = {
        {"wiki/Battle_of_Hastings", "https://en.wikipedia.org/wiki/Battle_of_Hastings"},
        {"wiki/Caf%C3%A9", "https://en.wikipedia.org/wiki/Caf%C3%A9"},
        {"wiki/Two words", "https://en.wikipedia.org/wiki/Two%20words"},
        {"wiki/wiki/inner", "https://en.wikipedia.org/wiki/wiki/inner"},
        {"http://example.org/a%20b/wiki/c", "http://example.org/a%20b/wiki/c"},
        {"HTTPS://example.org/x", "https://example.org/x"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.org/x", nullptr},
        {"example.org/x", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = WebBrowserWidget::urlForWikiLink(QString::fromUtf8(c.link));
        if (!c.expected)
            EXPECT_FALSE(url.has_value())
                << c.link << " -> " << url.value_or(QUrl()).toString().toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected))
                << c.link;
    }
}

TEST_F(EncyclopediaQueryTest, TheBrowserShowsTheLocalisedArticleOrFallsBackToTheLink)
{
    // The program's language is English: an "en" langlink is the localised title.
    m_reply = "<api><query><pages><page><langlinks><ll lang=\"en\">Battle of "
              "Hastings</ll></langlinks></page></pages>"
              "</query></api>";
    EXPECT_EQ(shownFor(u"wiki/Battle_of_Hastings"_s).path(), u"/wiki/Battle_of_Hastings"_s);
    // Link and langlink lead to the same path here, so the request is checked as well: the leading
    // "wiki/" is cut off before the title is asked for.
    EXPECT_EQ(m_server.requests().back().query.queryItemValue(u"titles"_s), u"Battle_of_Hastings"_s);

    // A reply that is no XML, and a failed request, show the link itself in the English edition.
    m_reply = "<<not xml";
    EXPECT_EQ(shownFor(u"wiki/Battle_of_Hastings"_s).toString(),
              u"%1/wiki/Battle_of_Hastings"_s.arg(m_server.url(QString()).toString()));
    m_status = 500;
    m_reply = "error";
    // A full address is shown unchanged after the failure; only relative links get the edition put
    // in front.
    EXPECT_EQ(shownFor(u"http://example.org/article"_s).toString(), u"http://example.org/article"_s);

    // A link of another scheme is asked about but never loaded.
    m_status = 200;
    m_reply = "<api/>";
    // Uses its own widget because shownFor() expects a loaded address, which must not come here.
    WebBrowserWidget widget;
    QSignalSpy refused(&widget, &WebBrowserWidget::linkRefused);
    QSignalSpy loaded(&widget, &WebBrowserWidget::urlLoaded);
    widget.loadLocalizedWikiLink(u"javascript:alert(1)"_s);
    // The wait counts only signals sent after it begins, so the refusal has to come later than the
    // call itself.
    ASSERT_TRUE(refused.wait(10000));
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(widget.url().isEmpty());
}

} // namespace
