// The page frame: the page buffer, header, navigation, footer, paths and site-language texts.

#include "model/BaseMedia.h"
#include "model/Event.h"
#include "model/Fact.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/reports/HtmlEscaping.h"
#include "publishing/reports/KinshipReportGenerator.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSitePageBlocks.h"
#include "publishing/website/WebSiteWorkQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <utility>

using namespace Qt::StringLiterals;

// Keeps the page under construction in m_currentPageString and turns it into a file. A page starts
// with newPageString, gets the header, its content and the footer through the append methods, and
// leaves through writePageStringToFile, which takes the buffer away. While m_workQueue is set, the
// writing goes to the queue, and the header tails, the footer and the answers about withheld
// persons are worked out once and kept. The path methods turn an object's position in the export
// into its file name, and the text methods look keys up in the site's language.
void WebSiteExport::newPageString()
{
    if (hasPendingPage())
        qWarning().noquote() << u"Page String %1 not written while allocating a new one"_s.arg(
            m_currentPageString);
    m_currentPageString = QString(u""_s);
    m_currentPageString.reserve(4096);
    // A deferred table left over from an unwritten page must not end up in this one.
    m_deferredKinship.reset();
}

// For markup: carets stand for double quotes, so attributes can be written without escapes in the
// source. Text that may hold a caret of its own has to go through appendTextToPageString, or be
// escaped and passed with correctApostroph false.
void WebSiteExport::appendToPageString(const QString &text, bool returnAtEnd, int tabLevel,
                                       bool correctApostroph)
{
    // An empty text writes nothing at all, neither tabs nor a line end.
    if (text.isEmpty())
        return;
    if (m_currentPageString.isNull())
        m_currentPageString = QString(u""_s);
    for (int i = 0; i < tabLevel; ++i)
        m_currentPageString += u'\t';
    if (correctApostroph) {
        // Just the part added now is searched; carets already in the page belong to texts and
        // stay.
        const qsizetype start = m_currentPageString.size();
        m_currentPageString += text;
        std::replace(m_currentPageString.begin() + start, m_currentPageString.end(), u'^', u'"');
    } else {
        m_currentPageString += text;
    }
    if (returnAtEnd)
        m_currentPageString += u'\r';
}

// For text from the data: it is escaped here, so callers must pass it plain, or an ampersand would
// be escaped twice.
void WebSiteExport::appendTextToPageString(const QString &text, bool returnAtEnd, int tabLevel)
{
    if (text.isEmpty())
        return;
    if (m_currentPageString.isNull())
        m_currentPageString = QString(u""_s);
    for (int i = 0; i < tabLevel; ++i)
        m_currentPageString += u'\t';
    appendEscapedHTML(m_currentPageString, text);
    if (returnAtEnd)
        m_currentPageString += u'\r';
}

QString WebSiteExport::htmlText(const QString &text)
{
    return escapedHTML(text);
}

// Without a pending page this does nothing and reports success. Otherwise it hands the buffer to a
// job that owns it, so the next page can be started before the file is written; with a queue the
// result is what push returns.
Result<void> WebSiteExport::writePageStringToFile(const QString &relativePath)
{
    if (!hasPendingPage())
        return success();
    // Written in place, not through a synced temporary file: a site has a file per object, and a
    // failed run is reported and run again rather than left half old, half new.
    const QString path = completePathForLocalWebSitePath(relativePath);
    // Set when the page has a kinship table still to be made: pageBefore is the part up to it, the
    // buffer holds the part after it. Taking it out with exchange keeps it from reaching the next
    // page.
    if (std::optional<DeferredKinship> kinship = std::exchange(m_deferredKinship, std::nullopt)) {
        // The table is spliced in as createPageForPerson appends it on this thread.
        return runOffTheMainThread([path, snapshot = m_kinshipSnapshot, person = kinship->person,
                                    before = std::move(kinship->pageBefore),
                                    after = std::exchange(m_currentPageString, QString())]() mutable {
            // Each helper keeps its table buffer from page to page.
            thread_local QString table;
            // resize(0) keeps the allocated memory, which clear would give up.
            table.resize(0);
            KinshipReportGenerator::appendTableFromSnapshot(table, snapshot, person);
            QString page = std::move(before);
            page.reserve(page.size() + table.size() + 1 + after.size());
            const qsizetype start = page.size();
            WebSitePageBlocks::appendWithoutEditingMarks(page, table);
            if (page.size() > start)
                page += u'\r';
            page += after;
            return writePageFile(path, page);
        });
    }
    return runOffTheMainThread(
        [path, page = std::exchange(m_currentPageString, QString())] { return writePageFile(path, page); });
}

// Uses no member, as the jobs call it without the object, possibly on a helper thread; the error
// text therefore comes from localizedString, which needs no export object.
Result<void> WebSiteExport::writePageFile(const QString &path, const QString &page)
{
    QFile file(path);
    const QByteArray bytes = page.toUtf8();
    // The flush belongs to the test: write may just fill QFile's buffer, and a full disk can show
    // up when it is emptied. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        return Error{formatString(localizedString(u"_WebSiteExport_FileNotWritten"_s), path)};
    return success();
}

Result<void> WebSiteExport::runOffTheMainThread(std::function<Result<void>()> job)
{
    if (m_workQueue)
        return m_workQueue->push(std::move(job));
    return job();
}

// A null person and a setting that hides nothing both answer false. The answer is remembered only
// while a queue exists; without one m_privacy is asked anew. The cache has no lock here, so calls
// belong on the thread that builds the pages.
bool WebSiteExport::isPersonWithheld(const Person *person) const
{
    if (!person || !m_privacy.hidesLivingPersonDetails())
        return false;
    if (!m_workQueue)
        return m_privacy.isPersonWithheld(person);
    auto known = m_withheldPersons.constFind(person);
    if (known == m_withheldPersons.cend())
        known = m_withheldPersons.insert(person, m_privacy.isPersonWithheld(person));
    return *known;
}

bool WebSiteExport::exportsGraphicsViews() const
{
    return m_description.value(exportGraphicsViewsKey()).toInt() != 0 && !m_graphicsViewsToExport.isEmpty();
}

void WebSiteExport::addHeaderWithTitleToPageString(const QString &title, const QString &pathToRoot)
{
    appendToPageString(u"<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 //EN'>"_s);
    appendToPageString(u"<html>"_s);
    appendToPageString(u"<head>"_s, true, 1);
    appendToPageString(u"<meta http-equiv=^Content-Type^ content=^text/html; charset=UTF-8^ >"_s, true, 2);
    // The title is already escaped and may hold a caret, so the replacement is off.
    appendToPageString(u"<title>"_s + htmlText(title) + u"</title>"_s, true, 2, false);
    // The rest is the same on every page of a folder while a run lasts: built once per folder.
    if (m_workQueue) {
        // The key is the path to the root, since the links in the tail begin with it. The sidebar
        // counts and texts are fixed by the first page of a folder, so the export lists and the
        // localization must be set before it.
        auto known = m_headerTails.constFind(pathToRoot);
        if (known == m_headerTails.cend()) {
            // The append methods know just one buffer: the page is set aside, the tail is built in
            // an empty string, then the page is put back.
            QString page = std::exchange(m_currentPageString, QString(u""_s));
            addHeaderTailToPageString(pathToRoot);
            known = m_headerTails.insert(pathToRoot, std::exchange(m_currentPageString, std::move(page)));
        }
        m_currentPageString += *known;
        return;
    }
    addHeaderTailToPageString(pathToRoot);
}

void WebSiteExport::addHeaderTailToPageString(const QString &pathToRoot)
{
    appendToPageString(
        u"<link href=^"_s + pathToRoot + u"ThemeStyle.css^ rel=^stylesheet^ type=^text/css^>"_s, true, 2);
    appendToPageString(u"</head>"_s, true, 1);
    appendToPageString(u"<body>"_s, true, 1);
    appendToPageString(u"<div class=^sidebar^>"_s, true, 1);
    // A count of -1 means no badge; 0 is a real count and is shown.
    addFunctionWithName(localizedStringForKey(u"_WebSiteExport_TopNavigationRootPage"_s), u"index.html"_s,
                        pathToRoot, u"SideBarStartPageIcon.png"_s, -1);
    addFunctionWithName(localizedStringForKey(u"_WebSiteExport_TopNavigationPersonList"_s), u"persons.html"_s,
                        pathToRoot, u"SideBarPersonIcon.png"_s, m_personsToExport.size());
    addFunctionWithName(localizedStringForKey(u"_WebSiteExport_TopNavigationFamilyList"_s),
                        u"families.html"_s, pathToRoot, u"SideBarFamilyIcon.png"_s,
                        m_familiesToExport.size());
    addFunctionWithName(localizedStringForKey(u"_WebSiteExport_TopNavigationSourcesList"_s),
                        u"sources.html"_s, pathToRoot, u"SideBarSourcesIcon.png"_s, m_sourcesToExport.size());
    if (exportsGraphicsViews())
        addFunctionWithName(localizedStringForKey(u"_WebSiteExport_TopNavigationGraphicsViewsList"_s),
                            u"graphicsviews.html"_s, pathToRoot, u"SideBarChartIcon.png"_s,
                            m_graphicsViewsToExport.size());
    addFunctionWithName(localizedStringForKey(u"_WebSiteExport_TopNavigationStatistics"_s),
                        u"statistics.html"_s, pathToRoot, u"SideBarStatisticIcon.png"_s, -1);
    appendToPageString(u"</div>"_s, true, 1);
    // This element and the body stay open; addFooterTextToPageString closes them, so a header
    // needs its footer.
    appendToPageString(u"<div class=^content^>"_s, true, 1);
}

void WebSiteExport::addFunctionWithName(const QString &name, const QString &link, const QString &pathToRoot,
                                        const QString &icon, qsizetype count)
{
    appendToPageString(u"<div class=^sidebarelement^>"_s, true, 2);
    if (count != -1) {
        appendToPageString(
            u"<div style=^-moz-border-radius: 8px;-webkit-border-radius: 8px;float:right;color:white;"
            u"font-size:12px;line-height:16px;height:16px;background-color:#8797BA;padding-left:5px;"
            u"padding-right:5px;margin-right:10px;^>"_s,
            true, 3);
        appendToPageString(QString::number(count), true, 4);
        appendToPageString(u"</div>"_s, true, 3);
    }
    appendToPageString(u"<a href=^"_s + pathToRoot + link + u"^>"_s, true, 3);
    if (!icon.isEmpty())
        appendToPageString(
            u"<img border=^0^ src=^"_s + pathToRoot + u"images/"_s + icon + u"^ align=^top^>"_s, true, 4);
    appendTextToPageString(name, true, 4);
    appendToPageString(u"</a>"_s, true, 3);
    appendToPageString(u"</div>"_s, true, 2);
}

void WebSiteExport::addFooterToPageString()
{
    // The same on every page while a run lasts: built once.
    if (m_workQueue) {
        // One copy serves all folders, as nothing in the footer depends on the path to the root.
        if (m_footer.isNull()) {
            QString page = std::exchange(m_currentPageString, QString(u""_s));
            addFooterTextToPageString();
            m_footer = std::exchange(m_currentPageString, std::move(page));
        }
        m_currentPageString += m_footer;
        return;
    }
    addFooterTextToPageString();
}

void WebSiteExport::addFooterTextToPageString()
{
    if (m_description.value(showAdvertismentKey()).toInt()) {
        appendToPageString(u"<div class=^advertisementfooter^>"_s, true, 2);
        const QString address = UserDefaults::standard().string(productPageURLKey());
        appendToPageString(u"<a href=\""_s + attributeText(address) + u"\">"_s, true, 3, false);
        appendTextToPageString(localizedStringForKey(u"_WebSiteExport_FooterText"_s), true, 4);
        appendToPageString(u"</a>"_s, true, 3);
        appendToPageString(u"</div>"_s, true, 2);
    }
    appendToPageString(u"</div>"_s, true, 1);
    appendToPageString(u"</body>"_s, true, 1);
    appendToPageString(u"</html>"_s);
}

void WebSiteExport::appendDataHiddenForPrivacySubsection()
{
    appendToPageString(u"<div class=^subsection^>"_s, true, 1);
    appendTextToPageString(localizedStringForKey(u"_WebSiteExport_PersonEventsHidden"_s), true, 1);
    appendToPageString(u"</div>"_s, true, 1);
}

QString WebSiteExport::completePathForLocalWebSitePath(const QString &relativePath) const
{
    // Plain joining: m_exportPath has to end with a separator.
    return m_exportPath + relativePath;
}

// Prefers the theme's image and falls back to the standard one: "GenderMale.png" with "../" gives
// "../ThemeImages/GenderMale.png" if that file exists in the export folder, else
// "../images/GenderMale.png". As the answer is kept, the theme images must be in place before the
// first call.
QString WebSiteExport::pathForImage(const QString &imageName, const QString &pathToRoot) const
{
    const QString themed = u"ThemeImages/"_s + imageName;
    // Asked once per name and run: every name on every page would otherwise ask the file system.
    auto known = m_themeImages.constFind(imageName);
    if (known == m_themeImages.cend())
        known = m_themeImages.insert(imageName, QFileInfo::exists(completePathForLocalWebSitePath(themed)));
    if (*known)
        return pathToRoot + themed;
    return pathToRoot + u"images/"_s + imageName;
}

QString WebSiteExport::genderIconPathForGender(bool female, const QString &pathToRoot) const
{
    return pathForImage(female ? u"GenderFemale.png"_s : u"GenderMale.png"_s, pathToRoot);
}

QString WebSiteExport::genderIconPathForPerson(const Person *person, const QString &pathToRoot) const
{
    // A null person gets the male icon.
    return genderIconPathForGender(person && person->isFemale(), pathToRoot);
}

template <typename T>
qsizetype WebSiteExport::positionIn(const QHash<const T *, qsizetype> &positions, const T *object)
{
    // An object that is not in the map gets -1, because 0 is a valid position.
    return positions.value(object, -1);
}

namespace {

// The folder and file prefix, the position and the extension: "persons/person" 12 ".html".
QString numbered(QStringView prefix, qsizetype position, QStringView extension)
{
    // An empty path tells the caller that there is no page to link to; position 0 gives
    // "persons/person0.html".
    return position < 0 ? QString() : prefix + QString::number(position) + extension;
}

} // namespace

// The name follows from the position, so the positions must stay unchanged from the first link to
// the last page.
QString WebSiteExport::pathToPageForPerson(const Person *person) const
{
    return numbered(u"persons/person", positionIn(m_personPositions, person), u".html");
}

QString WebSiteExport::pathToPageForFamily(const Family *family) const
{
    return numbered(u"families/family", positionIn(m_familyPositions, family), u".html");
}

QString WebSiteExport::pathToPageForSource(const ManagedObject *source) const
{
    return numbered(u"sources/source", positionIn(m_sourcePositions, source), u".html");
}

QString WebSiteExport::pathToPageForMedia(const BaseMedia *media) const
{
    return numbered(u"media/media", positionIn(m_mediaPositions, media), u".html");
}

QString WebSiteExport::pathToImageForMedia(const BaseMedia *media) const
{
    return numbered(u"images/", positionIn(m_mediaPositions, media), u".jpg");
}

QString WebSiteExport::pathToThumbnailForMedia(const BaseMedia *media) const
{
    return numbered(u"images/thumb_", positionIn(m_mediaPositions, media), u".jpg");
}

QString WebSiteExport::pathToPageForEvent(const ManagedObject *event) const
{
    return numbered(u"events/event", positionIn(m_eventPositions, event), u".html");
}

QString WebSiteExport::pathToPageForSavedChart(const SavedChart *chart) const
{
    return numbered(u"graphicsviews/graphicsview", positionIn(m_graphicsViewPositions, chart), u".html");
}

// Returns finished HTML with real quotes. The name may hold a caret, so append it with the
// replacement off; a null person gives an empty string.
QString WebSiteExport::htmlPersonNameWithGenderSymbol(const Person *person, const QString &pathToRoot) const
{
    if (!person)
        return QString();
    return u"<img src=\""_s + genderIconPathForPerson(person, pathToRoot) +
           u"\" align=\"absmiddle\" border=\"0\">&nbsp;"_s + htmlText(person->fullName());
}

void WebSiteExport::prepareLocalization()
{
    m_localizationManager.reset();
    m_localizationManager.emplace(m_description.value(localizationKey()).toString());
}

// Until prepareLocalization has run, the texts come from localizedString, without the language
// chosen for the site.
QString WebSiteExport::localizedStringForKey(const QString &key) const
{
    if (!m_localizationManager)
        return localizedString(key);
    return m_localizationManager->localizedStringForKey(key);
}

QString WebSiteExport::typeStringForEvent(const ManagedObject *event) const
{
    // Null and objects of another class both end as a null pointer in the cast, and so as an empty
    // text.
    const auto *typed = dynamic_cast<const Event *>(event);
    return typed ? localizedStringForKey(typed->eventKey()) : QString();
}

QString WebSiteExport::typeStringForFact(const ManagedObject *fact) const
{
    const auto *typed = dynamic_cast<const Fact *>(fact);
    return typed ? localizedStringForKey(typed->factKey()) : QString();
}
