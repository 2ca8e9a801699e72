#pragma once
// The root of the HTML report generators. A generator reads the document's object context (not
// owned), turns one report description (a map of options) into one HTML page and fills its image
// store with the page's pictures. The store is shared: the report view keeps it after the
// generator has gone.
//
// Every text of the document is written HTML-escaped (escapedHTML): names, places and notes are
// text, never markup.

#include <QString>
#include <QVariantMap>

#include <memory>

class ObjectContext;
class Person;
class ReportViewDataProvider;

class BaseReportGenerator {
public:
    // Keys of the report description that the base and several reports read.
    static QString localizationKey() { return QStringLiteral("localization"); }
    static QString fontNameKey() { return QStringLiteral("fontName"); }
    static QString personObjectKey() { return QStringLiteral("personObject"); }
    static QString familyObjectKey() { return QStringLiteral("familyObject"); }
    static QString enabledEventsIdentifiersKey() { return QStringLiteral("enabledEventsIdentifiers"); }
    static QString enabledHistoryCategoryIdentifiersKey()
    {
        return QStringLiteral("enabledHistoryCategoryIdentifiers");
    }
    // Class of the blocks a long report is split into, each one whole table; the report view lays
    // out only the blocks near the scrolled part.
    static QString reportPartClass() { return QStringLiteral("reportpart"); }

    explicit BaseReportGenerator(ObjectContext *context);
    virtual ~BaseReportGenerator();
    BaseReportGenerator(const BaseReportGenerator &) = delete;
    BaseReportGenerator &operator=(const BaseReportGenerator &) = delete;

    // The page: header (styles, title, today's date), content and footer; the content alone when
    // the header and footer are switched off. Always a string.
    QString generatePageWithDescription(const QVariantMap &description);
    void setShouldIncludeHTMLHeaderAndFooter(bool include) { m_includeHeaderAndFooter = include; }

    // Replaces the image store (the web site passes its own kind).
    void setCustomDataProvider(std::shared_ptr<ReportViewDataProvider> provider);
    const std::shared_ptr<ReportViewDataProvider> &dataProvider() const { return m_dataProvider; }
    // The language of the page being generated; empty for the running one.
    const QString &localizationIdentifier() const { return m_localizationIdentifier; }
    ObjectContext *context() const { return m_context; }

    // Hooks of the page, in its order.
    virtual QString htmlHeaderWithDescription(const QVariantMap &description) const;
    virtual QString htmlStylesWithDescription(const QVariantMap &description) const;
    virtual QString titleStringWithDescription(const QVariantMap &description) const;
    virtual QString innerGeneratePageWithDescription(const QVariantMap &description);
    virtual QString htmlFooterWithDescription(const QVariantMap &description) const;
    // Appends the content to the page being built: innerGeneratePageWithDescription's text, or,
    // for a report whose content is large, written straight into the page without a copy.
    virtual void appendInnerPageWithDescription(QString &page, const QVariantMap &description);

    // "<i>K5</i> " for an ancestor number, else empty.
    static QString kekuleNumberStringForPerson(const Person *person);
    // The number, the gender icon and the escaped name; empty for no person.
    QString fullNameIncludingGenderIconForPerson(const Person *person) const;
    QString fullNameWithBirthDateIncludingGenderIconForPerson(const Person *person) const;
    // fullNameIncludingGenderIconForPerson appended to the page being written.
    void appendFullNameIncludingGenderIconForPerson(QString &html, const Person *person) const;
    // Deletes every exact "contentEditable" (not other spellings), for pages that stay static.
    static QString removeContentEditableTagsFromHTML(const QString &html);

    // Today's date as the header shows it: the short date of the running language.
    static QString todayString();

private:
    QString nameWithGenderIcon(const Person *person, const QString &name) const;
    void appendNameWithGenderIcon(QString &html, const Person *person, const QString &name) const;
    // The icon's tag for a gender of the current store, made once per store.
    const QString &genderIconTag(bool female) const;

    ObjectContext *m_context;
    std::shared_ptr<ReportViewDataProvider> m_dataProvider;
    QString m_localizationIdentifier;
    bool m_includeHeaderAndFooter = true;
    mutable const ReportViewDataProvider *m_iconTagsStore = nullptr;
    mutable QString m_iconTags[2];
};
