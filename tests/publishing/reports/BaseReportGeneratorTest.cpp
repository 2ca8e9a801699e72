// The page frame every report shares: header with styles, title and date, footer, the name with
// gender icon, and removing the editing marks.

#include "publishing/reports/BaseReportGenerator.h"
#include "model/Person.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "tests/support/DocumentFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Supplies the two parts a report adds to the frame, title and inner page, as simple text, and
// records how often the inner page was asked for and in which language.
class TitledReport final : public BaseReportGenerator {
public:
    using BaseReportGenerator::BaseReportGenerator;
    QString titleStringWithDescription(const QVariantMap &) const override { return u"Title"_s; }
    QString innerGeneratePageWithDescription(const QVariantMap &description) override
    {
        ++pages;
        // Noted while the page is being made, as the language belongs to the description of that
        // page.
        seenLocalization = localizationIdentifier();
        return u"<p>"_s + description.value(u"content"_s).toString() + u"</p>"_s;
    }
    int pages = 0;
    QString seenLocalization;
};

class BaseReportGeneratorTest : public DocumentFixture {};

TEST_F(BaseReportGeneratorTest, ThePageIsHeaderContentAndFooter)
{
    TitledReport report(&context());
    const QString page = report.generatePageWithDescription({{u"content"_s, u"x"_s}});
    const QString header = report.htmlHeaderWithDescription({});
    // An exact comparison: the footer adds nothing but the closing body tag. The header made from
    // an empty description equals the one in the page, so the content has no influence on it.
    EXPECT_EQ(page, header + u"<p>x</p></body>"_s);
    EXPECT_TRUE(
        header.startsWith(u"<html><head><style type=\"text/css\">h1{border-bottom:1px solid gray;}"_s));
    EXPECT_TRUE(header.contains(u"</style></head><body><h1 contentEditable>Title<div style=\"float:right;"
                                u"font-size:12px;font-weight:normal;margin-top:10px;color:gray;\">"_s +
                                BaseReportGenerator::todayString() + u"</div></h1>"_s));
    // The page has neither a doctype nor a closing html tag, and these two checks hold it to that
    // form.
    EXPECT_FALSE(page.contains(u"</html>"_s));
    EXPECT_FALSE(page.contains(u"<!DOCTYPE"_s));

    // With the frame switched off, the inner page is all that is left.
    report.setShouldIncludeHTMLHeaderAndFooter(false);
    EXPECT_EQ(report.generatePageWithDescription({{u"content"_s, u"y"_s}}), u"<p>y</p>"_s);
}

TEST_F(BaseReportGeneratorTest, TheBodyFontIsHelveticaUnlessTheDescriptionNamesOne)
{
    TitledReport report(&context());
    EXPECT_TRUE(
        report.htmlStylesWithDescription({}).contains(u"body{font-size:12px;font-family:Helvetica;}"_s));
    EXPECT_TRUE(report.htmlStylesWithDescription({{u"fontName"_s, u"DejaVu Serif"_s}})
                    .contains(u"body{font-size:12px;font-family:DejaVu Serif;}"_s));
    // A font name is text: it cannot close the style sheet.
    EXPECT_FALSE(
        report.htmlStylesWithDescription({{u"fontName"_s, u"x</style><script>"_s}}).contains(u"<script>"_s));
    const QString styles = report.htmlStylesWithDescription({});
    // The table rules are compared letter by letter, so even a changed blank in the style sheet
    // fails here.
    EXPECT_TRUE(styles.contains(
        u".formattedtable{border-color: lightgray;border-width: 0 0 1px 1px;border-style: solid;}"_s));
    EXPECT_TRUE(styles.contains(u".formattedtable th{border-color: lightgray;border-width: 1px 1px 0 0;"
                                u"border-style: solid;text-align:left;background-color:#F5F5F5;}"_s));
    // The method's answer includes the closing style tag, so a rule appended to it would land
    // outside the style sheet.
    EXPECT_TRUE(styles.endsWith(u"</style>"_s));
}

TEST_F(BaseReportGeneratorTest, EveryPageTakesTheLanguageOfItsOwnDescription)
{
    TitledReport report(&context());
    report.generatePageWithDescription({{u"localization"_s, u"de"_s}});
    EXPECT_EQ(report.seenLocalization, u"de"_s);
    // This description names no language, so the one of the page before must not linger: an empty
    // identifier is expected and not "de".
    report.generatePageWithDescription({});
    EXPECT_TRUE(report.seenLocalization.isEmpty());
    EXPECT_EQ(report.pages, 2);
}

TEST_F(BaseReportGeneratorTest, NamesCarryTheAncestorNumberAndTheGenderIconAndStayText)
{
    // Both of her names hold characters with a meaning in HTML: angle brackets, an ampersand and
    // quotation marks. The last argument makes her a woman, as the icon checked below shows.
    Person *eve = person(u"<b>Eve</b> &"_s, u"\"Adam\""_s, true);
    Person *cain = person(u"Cain"_s);
    ASSERT_TRUE(eve && cain);
    TitledReport report(&context());
    // A number never set and a number of 0 both give no prefix. The 5 gives K5 in italics with a
    // blank after it, so that the icon can follow directly.
    EXPECT_EQ(BaseReportGenerator::kekuleNumberStringForPerson(cain), QString());
    cain->setKekule(0);
    EXPECT_EQ(BaseReportGenerator::kekuleNumberStringForPerson(cain), QString());
    cain->setKekule(5);
    EXPECT_EQ(BaseReportGenerator::kekuleNumberStringForPerson(cain), u"<i>K5</i> "_s);
    // Number, icon and name come in this order, each of the first two bringing its own blank.
    EXPECT_EQ(report.fullNameIncludingGenderIconForPerson(cain),
              u"<i>K5</i> <img border=\"0\" align=\"ABSMIDDLE\" src=\"arbreportview://manGenderIcon\"> "_s +
                  cain->fullName());
    const QString eveName = report.fullNameIncludingGenderIconForPerson(eve);
    EXPECT_TRUE(eveName.contains(u"src=\"arbreportview://womanGenderIcon\""_s));
    // Her b tags must turn into text while the icon stays a tag, so the name has to be escaped by
    // itself and not the finished string.
    EXPECT_FALSE(eveName.contains(u"<b>"_s));
    EXPECT_TRUE(eveName.contains(u"&lt;b&gt;Eve&lt;/b&gt; &amp;"_s)) << eveName.toStdString();
    EXPECT_TRUE(eveName.contains(u"&quot;Adam&quot;"_s));
    // Without a person the answer is empty, with no icon standing alone.
    EXPECT_EQ(report.fullNameIncludingGenderIconForPerson(nullptr), QString());
    EXPECT_EQ(report.fullNameWithBirthDateIncludingGenderIconForPerson(nullptr), QString());

    // The birth date goes last, in round brackets after the name.
    cain->setBirthDate(u"1850"_s);
    EXPECT_TRUE(report.fullNameWithBirthDateIncludingGenderIconForPerson(cain).endsWith(u" (1850)"_s));
}

TEST_F(BaseReportGeneratorTest, OnlyTheExactEditingMarkIsRemoved)
{
    // The mark goes but the blank before it stays. The match heeds case, so the lower-case
    // spelling in the next check is left as it was.
    EXPECT_EQ(BaseReportGenerator::removeContentEditableTagsFromHTML(u"<h1 contentEditable>A</h1>"_s),
              u"<h1 >A</h1>"_s);
    EXPECT_EQ(BaseReportGenerator::removeContentEditableTagsFromHTML(u"<td contenteditable>B</td>"_s),
              u"<td contenteditable>B</td>"_s);
    EXPECT_EQ(BaseReportGenerator::removeContentEditableTagsFromHTML(u"<p>plain</p>"_s), u"<p>plain</p>"_s);
}

TEST_F(BaseReportGeneratorTest, ACustomStoreReplacesTheGeneratorsOwn)
{
    TitledReport report(&context());
    auto store = std::make_shared<ReportViewDataProvider>();
    report.setCustomDataProvider(store);
    // Compares the shared pointers, so the generator has to hand out this very store and not a
    // copy.
    EXPECT_EQ(report.dataProvider(), store);
    // Null takes the custom store away again, after which the generator must still have a store to
    // answer.
    report.setCustomDataProvider(nullptr);
    EXPECT_NE(report.dataProvider(), nullptr);
}

} // namespace
