#pragma once
// Writes the family tree of one document as a static web site into a folder: the start page, the
// person, family and source lists, the statistics page, a page per person, family and source, the
// standard images, the chosen theme's items and, on request, the tree as a zipped GEDCOM file. The
// destinations (a folder, a disc …) create one generator per run with the folder, the document's
// context and the web site description the settings pane made, optionally give it a progress and
// preset export lists, and call startExport. Called on the main thread only; during startExport
// the pages' files and the person charts are written on helper threads (WebSiteWorkQueue) while
// the next pages are built, and each stage ends once all of its files are written.
//
// Every page is built in one buffer: newPageString, the header with the navigation, the content
// through the append operations, the footer, writePageStringToFile. Markup literals are written
// with "^" standing for the double quote (appendToPageString's quote correction); texts of the
// document and of the settings never take that path: appendTextToPageString and htmlText write
// them HTML-escaped, so that a name such as "<script>" or a title holding "^" and quotes stays
// text. Page paths come from an object's position in its export list, never from its text.
//
// The privacy rule (PrivacyFilter of the description's "hideLivingPersonDetails") withholds the
// dates and places of persons who count as living on every page and in the GEDCOM file.
//
// Split by concern: WebSiteExport.cpp (lists, run, theme, images), WebSiteExport_PageFrame.cpp
// (buffer, header, footer, paths, texts), WebSiteExport_IndexPages.cpp (start page, person and
// family lists), WebSiteExport_ObjectPages.cpp (the pages of single objects, the source list, the
// statistics and saved-chart lists), WebSiteExport_GedcomFile.cpp (the zipped GEDCOM file).

#include "model/PrivacyFilter.h"
#include "platform/foundation/LocalizationManager.h"
#include "platform/foundation/Result.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class BaseMedia;
class Family;
class KinshipReportCache;
class ManagedObject;
class MediaPicture;
class ObjectContext;
class Person;
class Progress;
class SavedChart;
class Source;
class WebSiteWorkQueue;

class WebSiteExport final {
public:
    // Keys of the web site description (defaults: WebSiteDescription::defaults).
    static QString themePathKey() { return QStringLiteral("themePath"); }
    static QString localizationKey() { return QStringLiteral("localization"); }
    static QString titleKey() { return QStringLiteral("title"); }
    static QString showCreationDateKey() { return QStringLiteral("showCreationDate"); }
    static QString exportGraphicsViewsKey() { return QStringLiteral("exportGraphicsViews"); }
    static QString exportGedcomFileKey() { return QStringLiteral("exportGedcomFile"); }
    static QString hideLivingPersonDetailsKey() { return QStringLiteral("hideLivingPersonDetails"); }
    static QString exportMediaKey() { return QStringLiteral("exportMedia"); }
    static QString showAdvertismentKey() { return QStringLiteral("showAdvertisment"); }
    static QString commentOnRootPageKey() { return QStringLiteral("commentOnRootPage"); }
    static QString contactInformationNameKey() { return QStringLiteral("contactInformationName"); }
    static QString contactInformationEmailKey() { return QStringLiteral("contactInformationEmail"); }
    static QString contactInformationTelephoneKey() { return QStringLiteral("contactInformationTelephone"); }
    static QString graphicsViewsToExportKey() { return QStringLiteral("graphicsViewsToExport"); }
    // The setting with the address the footer links to.
    static QString productPageURLKey() { return QStringLiteral("ProductPageURL"); }
    // The resource folders of the themes and of the standard images.
    static QString themesFolderName() { return QStringLiteral("WebSiteThemes"); }
    static QString standardImagesFolderName() { return QStringLiteral("StandardWebSiteImages"); }

    // The path gets a trailing "/" when it lacks one. The context is not owned and must outlive
    // the generator.
    WebSiteExport(const QString &exportPath, ObjectContext &context, const QVariantMap &description);
    ~WebSiteExport();
    WebSiteExport(const WebSiteExport &) = delete;
    WebSiteExport &operator=(const WebSiteExport &) = delete;

    const QString &exportPath() const { return m_exportPath; }
    const QVariantMap &description() const { return m_description; }
    ObjectContext &context() const { return m_context; }

    // ---- export lists: set at most once, before startExport; the run fills the empty ones ----
    // Persons are sorted by fullName, families by familyName (plain comparison); the others stay
    // as given. An object's position in its list numbers its page.
    void setPersonsToExport(const QList<Person *> &persons);
    void setFamiliesToExport(const QList<Family *> &families);
    void setEventsToExport(const QList<ManagedObject *> &events);
    void setMediasToExport(const QList<BaseMedia *> &medias);
    void setSourcesToExport(const QList<ManagedObject *> &sources);
    void setGraphicsViewsToExport(const QList<SavedChart *> &charts);
    const QList<Person *> &personsToExport() const { return m_personsToExport; }
    const QList<Family *> &familiesToExport() const { return m_familiesToExport; }
    const QList<ManagedObject *> &eventsToExport() const { return m_eventsToExport; }
    const QList<BaseMedia *> &mediasToExport() const { return m_mediasToExport; }
    const QList<ManagedObject *> &sourcesToExport() const { return m_sourcesToExport; }
    const QList<SavedChart *> &graphicsViewsToExport() const { return m_graphicsViewsToExport; }
    // Fills the empty lists from the description's "graphicsViewsToExport" and the context.
    void addStandardPersonsAndFamiliesIfNecessary();

    // Optional and not owned; without one the run is silent. A cancel request on it ends the run
    // with an error after the stage that runs.
    void setProgressWindow(Progress *progress) { m_progressWindow = progress; }
    // The date the start page calls today (tests); invalid for the real one.
    void setToday(const QDate &today) { m_today = today; }

    // ---- the run ----
    // The whole site, stage by stage. Stops at the first write that fails (a folder, a page, a
    // copy, the zip) and answers its message; the progress is closed either way. A user's own file
    // in the folder that bears a theme item's name is never deleted: the run fails on it instead.
    Result<void> startExport();
    // Creates "images/" and copies every standard image into it, leaving existing files alone.
    Result<void> copyStandardImages();
    // Copies the items of the description's theme into the site root (replacing earlier theme
    // items) and reads its person-chart description; nothing without "themePath".
    Result<void> copyTheme();
    // The theme's "PersonChartDescription.plist" with the privacy switch; empty without one.
    const QVariantMap &personChartDescription() const { return m_personChartDescription; }
    // The zipped GEDCOM file "GedcomFile.zip", written through a private scratch folder.
    Result<void> exportGedcomFile();

    // ---- page buffer (WebSiteExport_PageFrame.cpp) ----
    // Starts an empty page; a page still pending is logged and dropped.
    void newPageString();
    // One line of markup: tabLevel TABs, the text (each "^" a double quote when correctApostroph is
    // on), a carriage return when returnAtEnd is on. A null or empty text appends nothing at all.
    void appendToPageString(const QString &text, bool returnAtEnd = true, int tabLevel = 0,
                            bool correctApostroph = true);
    // The same for outside text (names, titles, places, settings): HTML-escaped, "^" kept as it is.
    void appendTextToPageString(const QString &text, bool returnAtEnd = true, int tabLevel = 0);
    // The pending page as UTF-8 into the site folder plus the relative path (replacing a file of that
    // name), then drops it. Nothing without a pending page. Fails when the file cannot be written;
    // during startExport the file is written on a helper thread, and a failure fails the next
    // write or the end of the stage.
    Result<void> writePageStringToFile(const QString &relativePath);
    // The page being built; null when none is pending.
    const QString &currentPageString() const { return m_currentPageString; }
    // Takes back what was appended after the first `length` characters.
    void truncatePageString(qsizetype length) { m_currentPageString.truncate(length); }
    bool hasPendingPage() const { return !m_currentPageString.isNull(); }

    // ---- frame ----
    void addHeaderWithTitleToPageString(const QString &title, const QString &pathToRoot);
    // A navigation entry; count -1 shows none, an empty icon none.
    void addFunctionWithName(const QString &name, const QString &link, const QString &pathToRoot,
                             const QString &icon, qsizetype count);
    void addFooterToPageString();
    void appendDataHiddenForPrivacySubsection();
    // Whether the navigation and the start page list the saved charts.
    bool exportsGraphicsViews() const;

    // ---- paths ----
    QString completePathForLocalWebSitePath(const QString &relativePath) const;
    // The root path, then "ThemeImages/<name>" when the site holds the theme's own version of the
    // image, else "images/<name>".
    QString pathForImage(const QString &imageName, const QString &pathToRoot) const;
    QString genderIconPathForGender(bool female, const QString &pathToRoot) const;
    QString genderIconPathForPerson(const Person *person, const QString &pathToRoot) const;
    // Relative to the site root; empty for an object that is not in its export list.
    QString pathToPageForPerson(const Person *person) const;
    QString pathToPageForFamily(const Family *family) const;
    QString pathToPageForSource(const ManagedObject *source) const;
    QString pathToPageForMedia(const BaseMedia *media) const;
    QString pathToImageForMedia(const BaseMedia *media) const;
    QString pathToThumbnailForMedia(const BaseMedia *media) const;
    QString pathToPageForEvent(const ManagedObject *event) const;
    QString pathToPageForSavedChart(const SavedChart *chart) const;

    // ---- names and texts ----
    // The gender icon's tag and "&nbsp;", then the escaped full name.
    QString htmlPersonNameWithGenderSymbol(const Person *person, const QString &pathToRoot) const;
    // Loads the tables of the description's "localization".
    void prepareLocalization();
    QString localizedStringForKey(const QString &key) const;
    QString typeStringForEvent(const ManagedObject *event) const;
    QString typeStringForFact(const ManagedObject *fact) const;
    // Outside text as page text: HTML-escaped.
    static QString htmlText(const QString &text);
    // Outside text inside a double-quoted attribute of markup written with quote correction: escaped
    // for HTML, so it can neither end the attribute nor turn into one.
    static QString attributeText(const QString &text) { return htmlText(text); }
    const PrivacyFilter &privacyFilter() const { return m_privacy; }
    // During startExport asked once per person: whether one counts as living is worked out from dates.
    bool isPersonWithheld(const Person *person) const;

    // ---- pages (WebSiteExport_IndexPages.cpp, WebSiteExport_ObjectPages.cpp) ----
    Result<void> createRootPage();
    Result<void> createPersonsPage();
    Result<void> createFamiliesPage();
    Result<void> createAllPersonPages();
    Result<void> createAllFamilyPages();
    Result<void> createSourcesPage();
    Result<void> createAllSourcePages();
    Result<void> createGraphicsViewsPage();
    Result<void> createStatisticsPage();

    // ---- the pages of single objects, each in a file of its own ----
    // Person pages (WebSiteExport_PersonPages.cpp). The person charts of a run are drawn and
    // written on the helper threads while the pages are built here.
    Result<void> createPageForPerson(const Person *person);
    void appendHistoryWithStartDate(const QDateTime &startDate, const QDateTime &endDate, bool withheld);
    // Family pages (WebSiteExport_FamilyPages.cpp).
    Result<void> createPageForFamily(const Family *family);
    void startPersonTable();
    void appendPersonToPersonTable(const Person *person);
    void closePersonTable();
    // Sources and media (WebSiteExport_SourceAndMediaPages.cpp).
    Result<void> createPageForSource(const Source *source);
    Result<void> createAllMediaPages();
    Result<void> createPageForMedia(const BaseMedia *media);
    // A JPEG of the picture fitted into the size (the full picture for an empty size), EXIF
    // orientation applied; false, with nothing written, when it cannot be decoded or written.
    bool generateImageForMediaPicture(const MediaPicture *media, const QSize &size,
                                      const QString &relativePath);
    void appendSourcesOfObject(const ManagedObject *object, const QString &pathToRoot);
    void addMediaContainer(const ManagedObject *object, const QString &pathToRoot);
    void appendNotesForObject(const ManagedObject *object);
    // The link to an object's page (person, family, event, and on media pages a source).
    void appendObjectLink(const ManagedObject *object, const QString &pathToRoot, bool sources);
    // Events and statistics (WebSiteExport_EventPages.cpp).
    Result<void> createAllEventPages();
    Result<void> createPageForEvent(const ManagedObject *event);
    // Saved charts (WebSiteExport_SavedChartPages.cpp).
    Result<void> createAllGraphicViewPages();
    Result<void> createPageForSavedChart(const SavedChart *chart);

    // ---- privacy beyond a person's own page ----
    // An event whose owner is withheld: a person event of a withheld person, a family event of a
    // family with a withheld partner.
    bool isEventWithheld(const ManagedObject *event) const;
    // A picture or link shown by a withheld person, by a family with a withheld partner or by an
    // event or fact of theirs: it gets no page, no picture file and no place in a gallery.
    bool isMediaWithheld(const BaseMedia *media) const;
    // The line under the bar after the object at position (0, every, 2 × every, …): the
    // site-language format with the object's number (position + 1) and the count.
    void showProgressText(const char *formatKey, qsizetype position, qsizetype count, qsizetype every);

private:
    template <typename T> static QHash<const T *, qsizetype> positionsOf(const QList<T *> &list);
    template <typename T>
    static qsizetype positionIn(const QHash<const T *, qsizetype> &positions, const T *object);
    // The stage's texts and progress value on the progress, when there is one.
    void showStage(const char *informativeTextKey, double progress);
    // The line under the bar every few objects: "position of count" in the site language.
    void showCount(qsizetype position, qsizetype count);
    // Makes the subfolder of the site; fails when it cannot.
    Result<void> makeSubfolder(const QString &name);
    // Writes a page with the header, the escaped headline and the footer around content.
    Result<void> writeSimplePage(const QString &relativePath, const QString &title, const QString &pathToRoot,
                                 const std::function<void()> &content);
    Result<void> runStages();
    // The header from the style sheet's link on (navigation, start of the content) and the footer.
    void addHeaderTailToPageString(const QString &pathToRoot);
    void addFooterTextToPageString();
    // Reads the notes and media links of the whole document, for the marks of the lists.
    void readListsOfTheMarks();
    // Starts a list page with an emptied line under the bar: header, headline, the letter row of
    // the last names (in list order) and the table's heading row.
    void beginListPage(const QString &titleKey, const QStringList &lastNames,
                       std::initializer_list<const char *> headingKeys, qsizetype bytesPerRow);
    // The job on the run's helper threads, or at once outside a run; answers an earlier job's
    // failure, or the job's own when it ran here.
    Result<void> runOffTheMainThread(std::function<Result<void>()> job);
    // The page as UTF-8 into the file (any thread).
    static Result<void> writePageFile(const QString &path, const QString &page);
    // The kinship part of the person page being built: made while the page is written, from the
    // snapshot, between the page so far and the rest. False when it is made on this thread.
    bool deferKinshipTable(const Person *person);
    // The kinship table's description on a person page (no person: the snapshot's).
    QVariantMap kinshipDescription(const Person *person) const;

    QString m_exportPath;
    QVariantMap m_description;
    ObjectContext &m_context;
    QString m_currentPageString;
    Progress *m_progressWindow = nullptr;
    std::optional<LocalizationManager> m_localizationManager;
    QVariantMap m_personChartDescription;
    PrivacyFilter m_privacy;
    QDate m_today;

    QList<Person *> m_personsToExport;
    QList<Family *> m_familiesToExport;
    QList<ManagedObject *> m_eventsToExport;
    QList<BaseMedia *> m_mediasToExport;
    QList<SavedChart *> m_graphicsViewsToExport;
    QList<ManagedObject *> m_sourcesToExport;
    // Page numbers by object, kept with the lists.
    QHash<const Person *, qsizetype> m_personPositions;
    QHash<const Family *, qsizetype> m_familyPositions;
    QHash<const ManagedObject *, qsizetype> m_eventPositions;
    QHash<const BaseMedia *, qsizetype> m_mediaPositions;
    QHash<const SavedChart *, qsizetype> m_graphicsViewPositions;
    QHash<const ManagedObject *, qsizetype> m_sourcePositions;
    // Whether the site holds the theme's own version of an image, asked once per name and run.
    mutable QHash<QString, bool> m_themeImages;
    // The helper threads of a run, while startExport runs.
    std::unique_ptr<WebSiteWorkQueue> m_workQueue;
    // Who is withheld, by person, while startExport runs: the document does not change meanwhile.
    mutable QHash<const Person *, bool> m_withheldPersons;
    // The frame after the title, by the path to the root, and the footer, while startExport runs.
    QHash<QString, QString> m_headerTails;
    QString m_footer;
    // What the kinship tables of the person pages share, during that stage only: the document
    // does not change while the pages are written.
    std::shared_ptr<KinshipReportCache> m_kinshipCache;
    // The same read in full, for the tables that are made on the helper threads; the person page
    // that waits for its table, with the page before it.
    std::shared_ptr<const KinshipReportCache> m_kinshipSnapshot;
    struct DeferredKinship {
        const Person *person = nullptr;
        QString pageBefore;
    };
    std::optional<DeferredKinship> m_deferredKinship;
};
