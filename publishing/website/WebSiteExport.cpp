/*
 * Writes the web site of a tree into a folder, stage by stage. The setters and
 * addStandardPersonsAndFamiliesIfNecessary() settle what is exported, and each list gets a map
 * from object to position. startExport() wraps the run in the progress window; runStages() makes
 * the folder and takes the stages in order: images, theme, root page, then the pages by kind and
 * the GEDCOM file. The stages share one work queue, which is emptied between them. The first
 * error, failed write or cancel ends the run.
 */
#include "publishing/website/WebSiteExport.h"

#include "model/BaseMedia.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringFormat.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExportPersonChart.h"
#include "publishing/website/WebSiteFiles.h"
#include "publishing/website/WebSiteWorkQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Files waiting for the helper threads at the most: a few hundred small pages or person charts
// laid out but not drawn.
constexpr std::size_t queuedJobs = 256;

// Fetches all objects of an entity and keeps those that really are a T. A failed fetch gives an
// empty list, just as an entity without objects does.
template <typename T> QList<T *> fetchAll(ObjectContext &context, const QString &entity)
{
    QList<T *> objects;
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(entity));
    if (!fetched)
        return objects;
    objects.reserve(fetched->size());
    for (ManagedObject *object : *fetched)
        if (auto *typed = dynamic_cast<T *>(object))
            objects.append(typed);
    return objects;
}

// Sorted by a text key with plain (case-sensitive) comparison; each key is read once.
template <typename T, typename Key> QList<T *> sortedByText(const QList<T *> &objects, Key key)
{
    std::vector<std::pair<QString, T *>> keyed;
    keyed.reserve(std::size_t(objects.size()));
    for (T *object : objects)
        keyed.emplace_back(key(object), object);
    // Equal names keep the order they came in. The comparison goes by character code, so "Zoe"
    // sorts before "adam".
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    QList<T *> sorted;
    sorted.reserve(objects.size());
    for (const auto &entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

} // namespace

// The path is given a closing slash here because file names are appended to it directly, as
// copyTheme() does.
WebSiteExport::WebSiteExport(const QString &exportPath, ObjectContext &context,
                             const QVariantMap &description)
    : m_exportPath(exportPath.endsWith(u'/') ? exportPath : exportPath + u'/'), m_description(description),
      m_context(context), m_privacy(PrivacyFilter::fromDescription(description))
{
}

WebSiteExport::~WebSiteExport() = default;

template <typename T> QHash<const T *, qsizetype> WebSiteExport::positionsOf(const QList<T *> &list)
{
    QHash<const T *, qsizetype> positions;
    positions.reserve(list.size());
    // Maps each object to its index, so that its place is found without searching the list. An
    // object listed twice keeps its last index. For one not listed, QHash::value() would give 0,
    // the same as for the first, so ask contains() where that matters.
    for (qsizetype i = 0; i < list.size(); ++i)
        positions.insert(list.at(i), i);
    return positions;
}

// Replaces the list and its positions together; the positions refer to the sorted list, not to the
// order passed in. Changing the list alone would leave them pointing at the wrong persons.
void WebSiteExport::setPersonsToExport(const QList<Person *> &persons)
{
    m_personsToExport = sortedByText(persons, [](const Person *person) { return person->fullName(); });
    m_personPositions = positionsOf(m_personsToExport);
}

void WebSiteExport::setFamiliesToExport(const QList<Family *> &families)
{
    m_familiesToExport = sortedByText(families, [](const Family *family) { return family->familyName(); });
    m_familyPositions = positionsOf(m_familiesToExport);
}

// Events, like media, sources and charts, keep the order given; persons and families alone are
// sorted.
void WebSiteExport::setEventsToExport(const QList<ManagedObject *> &events)
{
    m_eventsToExport = events;
    m_eventPositions = positionsOf(m_eventsToExport);
}

void WebSiteExport::setMediasToExport(const QList<BaseMedia *> &medias)
{
    m_mediasToExport = medias;
    m_mediaPositions = positionsOf(m_mediasToExport);
}

void WebSiteExport::setSourcesToExport(const QList<ManagedObject *> &sources)
{
    m_sourcesToExport = sources;
    m_sourcePositions = positionsOf(m_sourcesToExport);
}

void WebSiteExport::setGraphicsViewsToExport(const QList<SavedChart *> &charts)
{
    m_graphicsViewsToExport = charts;
    m_graphicsViewPositions = positionsOf(m_graphicsViewsToExport);
}

// Fills the lists that no setter filled before startExport(). Apart from the charts, an empty list
// means "everything", so an export without any events, say, cannot be asked for by passing an
// empty list.
void WebSiteExport::addStandardPersonsAndFamiliesIfNecessary()
{
    // The description's list (the charts ticked in the pane) holds even when it is empty; only a
    // description without one exports every saved chart.
    bool chartsChosen = !m_graphicsViewsToExport.isEmpty();
    if (!chartsChosen && m_description.contains(graphicsViewsToExportKey())) {
        QList<SavedChart *> charts;
        // Entries that do not turn out to be saved charts are dropped; if none remain,
        // chartsChosen is still set and no chart is exported.
        for (const QVariant &value : m_description.value(graphicsViewsToExportKey()).toList())
            if (auto *chart = dynamic_cast<SavedChart *>(KeyValueCoding::fromVariant(value)))
                charts.append(chart);
        setGraphicsViewsToExport(charts);
        chartsChosen = true;
    }
    if (m_personsToExport.isEmpty())
        setPersonsToExport(fetchAll<Person>(m_context, u"Person"_s));
    if (m_familiesToExport.isEmpty())
        setFamiliesToExport(fetchAll<Family>(m_context, u"Family"_s));
    if (!chartsChosen)
        setGraphicsViewsToExport(fetchAll<SavedChart>(m_context, u"SavedChart"_s));
    if (m_eventsToExport.isEmpty())
        setEventsToExport(fetchAll<ManagedObject>(m_context, u"Event"_s));
    if (m_mediasToExport.isEmpty())
        setMediasToExport(fetchAll<BaseMedia>(m_context, u"BaseMedia"_s));
    if (m_sourcesToExport.isEmpty())
        setSourcesToExport(fetchAll<ManagedObject>(m_context, u"Source"_s));
}

// Announces a stage in the progress window, if there is one. The values passed rise from 10 for
// the persons to 80 for the GEDCOM file; startExport() sets 0 before and 95 after. A new stage
// needs a value between its neighbours, or the bar would jump back.
void WebSiteExport::showStage(const char *informativeTextKey, double progress)
{
    if (!m_progressWindow)
        return;
    m_progressWindow->setInformativeText(localizedString(QString::fromLatin1(informativeTextKey)));
    // The count of the stage before is no longer true.
    m_progressWindow->setProgressText(QString());
    m_progressWindow->setProgress(progress);
}

Result<void> WebSiteExport::startExport()
{
    prepareLocalization();
    addStandardPersonsAndFamiliesIfNecessary();
    if (m_progressWindow) {
        m_progressWindow->setHeadline(localizedString(u"_WebSiteExport_ProgressWindow_Headline"_s));
        m_progressWindow->setInformativeText(
            localizedString(u"_WebSiteSaveToDiskProgressWindow_Preparing"_s));
        m_progressWindow->setIconName(u"LargeWebSiteIcon.png"_s);
        m_progressWindow->setProgress(0);
        m_progressWindow->open();
    }
    // The result is held until the window has been closed, so a failed or cancelled run closes it
    // just as a complete one does.
    Result<void> run = runStages();
    if (m_progressWindow) {
        m_progressWindow->setInformativeText(localizedString(u"_WebSiteSaveToDiskProgressWindow_CleanUp"_s));
        m_progressWindow->setProgress(95);
        m_progressWindow->close();
    }
    return run;
}

Result<void> WebSiteExport::runStages()
{
    // Only the last path component is made: a missing parent is a mistyped path, not a request.
    const QString folder = QDir::cleanPath(m_exportPath);
    // A folder that is already there is used as it is, with whatever it holds; copyTheme() later
    // checks for files in its way.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return Error{formatString(localizedString(u"_WebSiteExport_FolderNotCreated"_s), folder)};
    // A cancel is reported as an error, so it leaves the run by the same path as a failure and the
    // caller gets a text to show.
    const auto stopped = [this]() -> Result<void> {
        if (isCancelled(m_progressWindow))
            return Error{localizedString(u"_WebSiteExport_Cancelled"_s)};
        return success();
    };
    // Nothing runs while this list is built; the loop below calls the steps in this order and does
    // the same cleaning up around each. The list's functions live as long as steps does, and they
    // capture this, so they must not outlive the run.
    const std::initializer_list<std::function<Result<void>()>> steps = {
        [this] { return copyStandardImages(); },
        [this] { return copyTheme(); },
        [this] { return createRootPage(); },
        [this]() -> Result<void> {
            showStage("_WebSiteSaveToDiskProgressWindow_Persons", 10);
            if (Result<void> page = createPersonsPage(); !page)
                return page;
            return createAllPersonPages();
        },
        [this]() -> Result<void> {
            showStage("_WebSiteSaveToDiskProgressWindow_Families", 40);
            if (Result<void> page = createFamiliesPage(); !page)
                return page;
            return createAllFamilyPages();
        },
        [this]() -> Result<void> {
            showStage("_WebSiteSaveToDiskProgressWindow_Sources", 45);
            if (Result<void> page = createSourcesPage(); !page)
                return page;
            return createAllSourcePages();
        },
        [this]() -> Result<void> {
            showStage("_WebSiteSaveToDiskProgressWindow_Events", 50);
            return createAllEventPages();
        },
        [this]() -> Result<void> {
            // A description without this key reads as 0, so the charts are left out unless asked
            // for. A skipped stage counts as a success and the run goes on. The GEDCOM file below
            // follows the same rule.
            if (!m_description.value(exportGraphicsViewsKey()).toInt())
                return success();
            showStage("_WebSiteSaveToDiskProgressWindow_GraphicsViews", 60);
            if (Result<void> page = createGraphicsViewsPage(); !page)
                return page;
            return createAllGraphicViewPages();
        },
        [this]() -> Result<void> {
            showStage("_WebSiteSaveToDiskProgressWindow_Media", 70);
            return createAllMediaPages();
        },
        [this]() -> Result<void> {
            showStage("_WebSiteSaveToDiskProgressWindow_Statistics", 75);
            return createStatisticsPage();
        },
        [this]() -> Result<void> {
            if (!m_description.value(exportGedcomFileKey()).toInt())
                return success();
            showStage("_WebSiteSaveToDiskProgressWindow_GEDFileExport", 80);
            if (m_progressWindow)
                m_progressWindow->setProgressText(QString());
            return exportGedcomFile();
        },
    };
    m_workQueue = std::make_unique<WebSiteWorkQueue>(WebSiteWorkQueue::defaultThreadCount(), queuedJobs);
    // The queue and these cached values belong to one run; clearing them here lets a second
    // startExport() begin without anything left from the first.
    const auto stopQueue = qScopeGuard([this] { // on every way out
        m_workQueue.reset();
        m_withheldPersons.clear();
        m_headerTails.clear();
        m_footer = QString();
    });
    for (const auto &step : steps) {
        // Each stage lets go of the objects it loaded, so that memory stays bounded on large trees.
        const std::size_t mark = m_context.loadedObjectsMark();
        // The refresh follows at once, whether the step succeeded or not, and while its jobs may
        // still be queued. A job should therefore carry what it needs and not count on objects its
        // stage loaded.
        Result<void> done = step();
        m_context.refreshObjectsLoadedSince(mark);
        if (!done) {
            // Jobs still waiting are dropped, and the stage's own error is returned, not one from
            // a later write.
            m_workQueue->discardPending();
            return done;
        }
        // A stage ends when its files are written: the next one may read them, and a failed
        // write stops the run where it happened.
        if (Result<void> written = m_workQueue->finish(); !written)
            return written;
        // Asked after the last stage as well, so a cancel during that one still makes the run end
        // as cancelled.
        if (Result<void> cancel = stopped(); !cancel)
            return cancel;
    }
    return success();
}

// Makes a folder inside the export folder, or accepts one left by an earlier export. mkdir() makes
// one level, so the export folder must exist first; runStages() sees to that before its first
// step.
Result<void> WebSiteExport::makeSubfolder(const QString &name)
{
    const QString path = completePathForLocalWebSitePath(name);
    if (QFileInfo(path).isDir() || QDir().mkdir(path))
        return success();
    return Error{formatString(localizedString(u"_WebSiteExport_FolderNotCreated"_s), path)};
}

Result<void> WebSiteExport::copyStandardImages()
{
    if (Result<void> made = makeSubfolder(u"images"_s); !made)
        return made;
    const QString source = QDir(Resources::resourceDirectory()).filePath(standardImagesFolderName());
    return WebSiteFiles::copyFolderContents(source, completePathForLocalWebSitePath(u"images"_s),
                                            WebSiteFiles::Existing::Keep);
}

Result<void> WebSiteExport::copyTheme()
{
    // Cleared before anything can return, so an export without a theme does not inherit the chart
    // description or images of the one before.
    m_personChartDescription.clear();
    m_themeImages.clear();
    const QString themePath = m_description.value(themePathKey()).toString();
    // No theme chosen is a valid choice and leaves the folder alone; a chosen theme whose folder
    // is gone is an error.
    if (themePath.isEmpty())
        return success();
    const QDir theme(themePath);
    if (!theme.exists())
        return Error{formatString(localizedString(u"_WebSiteExport_ThemeMissing"_s), themePath)};
    const QString themes = QDir(Resources::resourceDirectory()).filePath(themesFolderName());
    // Hidden files are not listed, as QDir::Hidden is not asked for. Sorting by name makes the
    // first conflict reported the same from run to run.
    const QFileInfoList items =
        theme.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // An earlier export's theme item is replaced; a user's own file of that name is not ours to
    // delete. Every item is checked before the first is touched.
    for (const QFileInfo &item : items) {
        const QString target = m_exportPath + item.fileName();
        // exists() follows links, so a link whose target is gone reads as absent; isSymLink()
        // finds it, and it is checked like any other item in the way.
        if ((QFileInfo::exists(target) || QFileInfo(target).isSymLink()) &&
            !WebSiteFiles::isCopyOfAThemeItem(target, themes, item.fileName()))
            return Error{formatString(localizedString(u"_WebSiteExport_ForeignFileInTheWay"_s), target)};
    }
    for (const QFileInfo &item : items) {
        const QString target = m_exportPath + item.fileName();
        // The old item goes as a whole before the copy, so files that a previous theme kept in a
        // folder of the same name do not linger among the new ones.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            if (Result<void> removed = WebSiteFiles::removeItem(target); !removed)
                return removed;
        if (Result<void> copied = WebSiteFiles::copyItem(item.filePath(), target); !copied)
            return copied;
    }
    // The chart description is optional: a theme without the file, or with one that is not a
    // dictionary, leaves the map empty and the copy still succeeds.
    if (Result<QVariant> plist = PropertyList::readFile(theme.filePath(u"PersonChartDescription.plist"_s));
        plist && plist->typeId() == QMetaType::QVariantMap) {
        m_personChartDescription = plist->toMap();
        // Written over whatever the theme's file holds under this key, so the export's own setting
        // decides whether details of the living are hidden. Any number but 0 becomes true; a
        // missing setting becomes false.
        m_personChartDescription.insert(hideLivingPersonDetailsKey(),
                                        m_description.value(hideLivingPersonDetailsKey()).toInt() != 0);
    }
    return success();
}
