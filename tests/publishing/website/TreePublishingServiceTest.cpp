// The publishing service's requests and replies, the person index and the upload body.

#include "publishing/website/TreePublishingService.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/Person.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/website/PostingStream.h"
#include "tests/support/DocumentTestFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Service = TreePublishingService;

namespace {

// Builds requests and takes their form bodies apart again as query strings, feeds replies in as
// plain bytes, and needs no network for either. The service reads its address from the standard
// user defaults, so SetUp() stores one there and TearDown() removes it again. The person index is
// made from persons created in the fixture's document and compared as text. The upload body is
// read in blocks from a temporary file while its progress reports wait in the event loop.
class TreePublishingServiceTest : public DocumentTestFixture {
protected:
    void SetUp() override
    {
        DocumentTestFixture::SetUp();
        UserDefaults::standard().setValue(Service::baseUrlKey(), u"https://trees.example.org"_s);
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(Service::baseUrlKey());
        DocumentTestFixture::TearDown();
    }
    // QUrlQuery leaves a plus sign alone, so a space sent as + would come back as + and fail the
    // comparison. Latin-1 is enough for a percent-encoded body; a raw UTF-8 ö would come out as
    // two characters.
    static QString value(const Service::Request &request, const QString &key)
    {
        return QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(key, QUrl::FullyDecoded);
    }
};

TEST_F(TreePublishingServiceTest, ValuesTravelFormEncodedInTheBodyAndNeverInTheAddress)
{
    const Service::Request check = Service::checkUser(u" anna "_s, u"pa&ss=wörd+ %"_s);
    EXPECT_EQ(check.url.toString(), u"https://trees.example.org/checkuser"_s);
    EXPECT_EQ(check.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(value(check, u"username"_s), u" anna "_s) << "the sign-in sends the name untrimmed";
    EXPECT_EQ(value(check, u"password"_s), u"pa&ss=wörd+ %"_s);
    // An unescaped & inside the password would split it and give a third item.
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(check.body)).queryItems().size(), 2) << "& and = stay data";
    EXPECT_EQ(value(Service::createUser(u" anna "_s, u"x"_s), u"username"_s), u"anna"_s);

    const Service::Request create =
        Service::createOrChangeTree(false, u"anna"_s, u"pw"_s, u"Our Tree"_s, true, u"view me ü"_s);
    EXPECT_EQ(create.url.path(), u"/createtree"_s);
    EXPECT_EQ(value(create, u"public"_s), u"1"_s);
    EXPECT_EQ(value(create, u"viewpassword"_s), u"view me ü"_s);
    // The first argument chooses between /createtree and /changetree. An empty view password
    // leaves its item out of the body.
    const Service::Request change =
        Service::createOrChangeTree(true, u"anna"_s, u"pw"_s, u"Bäume"_s, false, {});
    EXPECT_EQ(change.url.path(), u"/changetree"_s);
    EXPECT_EQ(value(change, u"public"_s), u"0"_s);
    EXPECT_FALSE(QUrlQuery(QString::fromLatin1(change.body)).hasQueryItem(u"viewpassword"_s));
    // Timeouts are in milliseconds: 12000 s is 200 minutes for a deletion, and the upload below
    // gets 300000 s, over 83 hours.
    EXPECT_EQ(Service::deleteTree(u"a"_s, u"p"_s, u"t"_s).timeoutMs, 12000 * 1000);

    // The size needs more than 32 bits; cut down to 32, it would read 705032704 in Content-Length.
    const Service::Request upload = Service::uploadTree(u"anna"_s, u"pa&ss"_s, u"Our Tree"_s, 5'000'000'000);
    // The upload names the tree in the query and carries the login in a header, so neither the
    // password's text nor a password item may appear in the address.
    EXPECT_FALSE(upload.url.toString().contains(u"pa"_s + u"&ss"_s));
    EXPECT_FALSE(upload.url.query().contains(u"password"_s));
    EXPECT_EQ(QUrlQuery(upload.url).queryItemValue(u"treename"_s, QUrl::FullyDecoded), u"Our Tree"_s);
    EXPECT_EQ(upload.timeoutMs, 300000 * 1000);
    QByteArray authorization, length;
    for (const auto &[name, header] : upload.headers) {
        if (name == "Authorization")
            authorization = header;
        if (name == "Content-Length")
            length = header;
    }
    EXPECT_EQ(authorization, "Basic " + QByteArray("anna:pa&ss").toBase64());
    EXPECT_EQ(length, "5000000000");

    UserDefaults::standard().setValue(Service::baseUrlKey(), QString());
    EXPECT_TRUE(Service::checkUser(u"a"_s, u"b"_s).url.isEmpty()) << "no address, no request";
}

TEST_F(TreePublishingServiceTest, RepliesReadAsTheirLeadingIntegerAndShortZerosAreErrors)
{
    // Leading blanks and a sign are accepted, and reading stops at the first other character:
    // "12ab" gives 12, "abc" gives 0. A zero is an error while the reply has at most four bytes,
    // so "0000" is one and "00000" is not. A reply of -1 does not count as an error here.
    const struct {
        QByteArray reply;
        qint64 value;
        bool error;
    } cases[] = {
        {"0", 0, true},   {"  2\n", 2, false}, {"-1", -1, false},   {"+7x", 7, false},   {"", 0, true},
        {"abc", 0, true}, {"0000", 0, true},   {"00000", 0, false}, {"12ab", 12, false},
    };
    for (const auto &one : cases) {
        EXPECT_EQ(Service::integerValue(one.reply), one.value) << one.reply.constData();
        EXPECT_EQ(Service::isErrorReply(one.reply), one.error) << one.reply.constData();
    }
    EXPECT_EQ(Service::treesFromReply("0"), std::nullopt);
    const QByteArray list = PropertyList::toData(
        QVariantMap{{u"trees"_s, QVariantList{QVariantMap{{u"treeName"_s, u"A"_s}, {u"public"_s, 1}},
                                              QVariantMap{{u"treeName"_s, u"Bäume"_s}, {u"public"_s, 0}}}}});
    const std::optional<QList<QVariantMap>> trees = Service::treesFromReply(list);
    ASSERT_TRUE(trees.has_value());
    ASSERT_EQ(trees->size(), 2);
    EXPECT_EQ(trees->at(1).value(u"treeName"_s).toString(), u"Bäume"_s);
    EXPECT_EQ(Service::treesFromReply("not a property list at all"), std::nullopt);
    // User and tree name become folders of the address, encoded as UTF-8: ä turns into %C3%A4 and
    // the blank into %20.
    EXPECT_EQ(Service::startPageAddress(u"anna"_s, u"Bäume 1"_s).toString(QUrl::FullyEncoded),
              u"https://trees.example.org/anna/B%C3%A4ume%201/index.html"_s);
}

TEST_F(TreePublishingServiceTest, ThePersonIndexListsNamedPersonsWithABirthDateAndWithholdsTheLiving)
{
    // The index writes parsed dates. With these formats 03.02.1901 reads as day, month, year and
    // comes out as 1901-02-03.
    DateParser::setStandardDateFormats();
    const auto person = [this](const QString &first, const QString &last, const QString &birth,
                               const QString &death) {
        Person *made = ContextOperations::createNewPerson(context());
        made->setFirstName(first);
        made->setLastName(last);
        if (!birth.isNull())
            made->setBirthDate(birth);
        if (!death.isNull())
            made->setDeathDate(death);
        return made;
    };
    Person *dead = person(u"Anna"_s, u"Berg"_s, u"03.02.1901"_s, u"04.05.1980"_s);
    dead->setBirthPlace(u"Köln"_s);
    Person *living = person(u"Lena"_s, u"Berg"_s, u"01.01.1990"_s, QString());
    // Otto's birth date is text that gives no date, so he is listed without a birthDate line. Karl
    // has no birth date and Ida no last name, and both are left out.
    Person *vague = person(u"Otto"_s, u"Berg"_s, u"some time"_s, QString());
    Person *noBirth = person(u"Karl"_s, u"Berg"_s, QString(), QString());
    Person *noLast = person(u"Ida"_s, QString(), u"01.01.1900"_s, QString());
    ASSERT_TRUE(living->isLiving());
    const QList<Person *> all{dead, living, vague, noBirth, noLast};

    // A record is first name, last name and the key=value lines that have a value, each ended by a
    // carriage return; one more return closes the record.
    const QString shown = QString::fromUtf8(Service::personIndex(all, false));
    EXPECT_EQ(shown, u"Anna\rBerg\rbirthPlace=Köln\rbirthDate=1901-02-03\rdeathDate=1980-05-04\r\r"
                     u"Lena\rBerg\rbirthDate=1990-01-01\r\r"
                     u"Otto\rBerg\r\r"_s);
    const QString hidden = QString::fromUtf8(Service::personIndex(all, true));
    EXPECT_FALSE(hidden.contains(u"Lena"_s));
    EXPECT_TRUE(hidden.startsWith(u"Anna\rBerg\r"_s));
    UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
}

TEST_F(TreePublishingServiceTest, TheUploadBodyCountsWhatItHandsOutAndReportsSparselyAndAtTheEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"site.zip"_s);
    // The fill byte is overwritten by a pattern that repeats every 256 bytes. Blocks of 10,000
    // bytes are no multiple of that, so a lost or doubled block shifts the pattern and fails the
    // comparison.
    QByteArray content(200'000, 'z');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QObject receiver;
    QList<double> reports;
    PostingStream stream(path);
    stream.setProgressDelegate(&receiver, [&](double fraction) { reports.append(fraction); });
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    EXPECT_EQ(stream.size(), content.size());
    QByteArray read;
    char buffer[10'000];
    qint64 got = 0;
    // The fourth block passes the reporting distance: 40,000 of 200,000 bytes is 0.2. The fifth
    // report falls together with the end, so 1.0 arrives once.
    while ((got = stream.read(buffer, sizeof buffer)) > 0)
        read.append(buffer, got);
    EXPECT_EQ(read, content);
    EXPECT_EQ(stream.bytesDone(), quint64(content.size()));
    EXPECT_TRUE(reports.isEmpty()) << "reports go to the receiver's thread through its event loop";
    QCoreApplication::processEvents();
    // A report after each 40,000 bytes (more than 32768 since the last), and one at the end.
    EXPECT_EQ(reports, (QList<double>{0.2, 0.4, 0.6, 0.8, 1.0}));

    // Rewound for a second try, it counts from where it stands.
    ASSERT_TRUE(stream.seek(0));
    EXPECT_EQ(stream.bytesDone(), 0u);
    // The count covers the 100 bytes handed out, not what a device may have read ahead.
    EXPECT_EQ(stream.read(buffer, 100), 100);
    EXPECT_EQ(stream.bytesDone(), 100u);
    EXPECT_FALSE(PostingStream(folder.filePath(u"missing.zip"_s)).open(QIODevice::ReadOnly));
}

} // namespace
