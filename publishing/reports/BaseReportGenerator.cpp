/*
 * Assembles an HTML report page from virtual hooks: header with styles and title, then content,
 * then footer. The base supplies the frame and leaves title and content empty for derived reports
 * to fill. It also writes person names with their ancestor number and gender icon, taking the icon
 * addresses from the current image store. That store is never null, and the icon tags are cached
 * until another store takes its place.
 */
#include "publishing/reports/BaseReportGenerator.h"

#include "model/Person.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/ReportViewDataProvider.h"

#include <QDate>
#include <QLocale>

using namespace Qt::StringLiterals;

BaseReportGenerator::BaseReportGenerator(ObjectContext *context)
    : m_context(context), m_dataProvider(std::make_shared<ReportViewDataProvider>())
{
}

BaseReportGenerator::~BaseReportGenerator() = default;

QString BaseReportGenerator::generatePageWithDescription(const QVariantMap &description)
{
    // Set before the hooks run, so that they can ask for the page's language while they write. A
    // description without the key resets it to empty.
    m_localizationIdentifier = description.value(localizationKey()).toString();
    QString page;
    if (m_includeHeaderAndFooter)
        page += htmlHeaderWithDescription(description);
    appendInnerPageWithDescription(page, description);
    if (m_includeHeaderAndFooter)
        page += htmlFooterWithDescription(description);
    return page;
}

void BaseReportGenerator::setCustomDataProvider(std::shared_ptr<ReportViewDataProvider> provider)
{
    // A null provider is replaced by a fresh store, because genderIconTag uses the pointer without
    // a check.
    m_dataProvider = provider ? std::move(provider) : std::make_shared<ReportViewDataProvider>();
}

QString BaseReportGenerator::htmlHeaderWithDescription(const QVariantMap &description) const
{
    // The title goes into the heading as markup, so an override hands over HTML rather than plain
    // text. The date sits inside the same heading and appears even when the title is empty.
    return u"<html><head>"_s + htmlStylesWithDescription(description) + u"</head><body>"_s +
           u"<h1 contentEditable>"_s + titleStringWithDescription(description) +
           u"<div style=\"float:right;font-size:12px;font-weight:normal;margin-top:10px;color:gray;\">"_s +
           todayString() + u"</div>"_s + u"</h1>"_s;
}

QString BaseReportGenerator::htmlStylesWithDescription(const QVariantMap &description) const
{
    const QString fontName = description.value(fontNameKey()).toString();
    const QString family =
        fontName.isEmpty() ? u"font-family:Helvetica;"_s : u"font-family:"_s + escapedHTML(fontName) + u';';
    // The table draws its bottom and left edges and the cells their top and right ones, so
    // neighbouring cells do not double a line.
    return u"<style type=\"text/css\">"_s + u"h1{"_s + u"border-bottom:1px solid gray;"_s + u"}"_s +
           u"h2{"_s + u"border-bottom:1px solid gray;"_s + u"}"_s + u"body{"_s + u"font-size:12px;"_s +
           family + u"}"_s + u".formattedtable{"_s +
           u"border-color: lightgray;border-width: 0 0 1px 1px;border-style: solid;"_s + u"}"_s +
           u".formattedtable td{"_s +
           u"border-color: lightgray;border-width: 1px 1px 0 0;border-style: solid;"_s + u"}"_s +
           u".formattedtable th{"_s +
           u"border-color: lightgray;border-width: 1px 1px 0 0;border-style: solid;"_s +
           u"text-align:left;"_s + u"background-color:#F5F5F5;"_s + u"}"_s + u"</style>"_s;
}

QString BaseReportGenerator::titleStringWithDescription(const QVariantMap &) const
{
    return {};
}

QString BaseReportGenerator::innerGeneratePageWithDescription(const QVariantMap &)
{
    return {};
}

void BaseReportGenerator::appendInnerPageWithDescription(QString &page, const QVariantMap &description)
{
    page += innerGeneratePageWithDescription(description);
}

QString BaseReportGenerator::htmlFooterWithDescription(const QVariantMap &) const
{
    return u"</body>"_s;
}

QString BaseReportGenerator::kekuleNumberStringForPerson(const Person *person)
{
    if (!person)
        return {};
    const std::optional<qint64> number = person->kekule();
    // Only the low 32 bits survive: 4294967301 (2^32 + 5) shows as K5, and 2^32 becomes 0 and
    // shows nothing.
    const qint32 shown = number ? qint32(*number) : 0; // read as the 32-bit number it always was
    if (shown == 0)
        return {};
    return u"<i>K"_s + QString::number(shown) + u"</i> "_s;
}

const QString &BaseReportGenerator::genderIconTag(bool female) const
{
    // The remembered store starts as null, so the first call fills both tags. Later calls reuse
    // them as long as the store's address is the same.
    if (m_iconTagsStore != m_dataProvider.get()) {
        m_iconTagsStore = m_dataProvider.get();
        for (const bool woman : {false, true})
            m_iconTags[woman] = u"<img border=\"0\" align=\"ABSMIDDLE\" src=\""_s +
                                escapedHTML(m_dataProvider->genderIconURL(woman)) + u"\"> "_s;
    }
    return m_iconTags[female];
}

// The person must not be null here; the public methods that lead here check it first.
void BaseReportGenerator::appendNameWithGenderIcon(QString &html, const Person *person,
                                                   const QString &name) const
{
    // This tests the full 64-bit number and merely saves building an empty string. A number that
    // narrows to 0 passes the test but still adds nothing.
    if (person->kekule().value_or(0) != 0)
        html += kekuleNumberStringForPerson(person);
    html += genderIconTag(person->isFemale());
    // Only the name is escaped here, since the number and the icon tag are already markup.
    appendEscapedHTML(html, name);
}

QString BaseReportGenerator::nameWithGenderIcon(const Person *person, const QString &name) const
{
    QString html;
    appendNameWithGenderIcon(html, person, name);
    return html;
}

void BaseReportGenerator::appendFullNameIncludingGenderIconForPerson(QString &html,
                                                                     const Person *person) const
{
    if (person)
        appendNameWithGenderIcon(html, person, person->fullName());
}

QString BaseReportGenerator::fullNameIncludingGenderIconForPerson(const Person *person) const
{
    return person ? nameWithGenderIcon(person, person->fullName()) : QString();
}

QString BaseReportGenerator::fullNameWithBirthDateIncludingGenderIconForPerson(const Person *person) const
{
    return person ? nameWithGenderIcon(person, person->fullNameWithBirthDateIfAvailable()) : QString();
}

QString BaseReportGenerator::removeContentEditableTagsFromHTML(const QString &html)
{
    QString stripped = html;
    // Only the word itself goes, so the heading's opening tag keeps its space and becomes "<h1 >".
    stripped.remove(u"contentEditable"_s, Qt::CaseSensitive);
    return stripped;
}

QString BaseReportGenerator::todayString()
{
    // The format comes from the application's default locale; the page's localization identifier
    // has no effect on it.
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}
