/*
 * Lists the places of events that have no coordinate, looks them up one after another and gives a
 * chosen proposal's coordinate to the events of its place. fillPlacesController groups the events
 * into entries, then evaluateNextEvent asks the finder for the front entry of m_eventsToEvaluate,
 * and foundCoordinates takes that entry off and calls evaluateNextEvent again until the queue is
 * empty. The rows of the places table follow the order of m_places, so a row number leads directly
 * to its entry. Closing or destroying the sheet cancels the chain.
 */
#include "editing/maintenance/FindMissingCoordinatesForPlacesSheet.h"

#include "auxiliary/NibRegistry.h"
#include "editing/maintenance/FindCoordinatesWrapper.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Event.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Registration and nibName share this constant; the interface is found only while both use the
// same text.
const QString missingCoordinatesNib = QStringLiteral("FindMissingCoordinatesForPlacesSheet.nib");

// Sets up what the three tables have in common. Single selection of whole rows matters to
// selectedPlace and assignPlace, which take just the first selected row; without edit triggers a
// double click stays free for assigning.
QTableWidget *placesTable(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *view = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setHorizontalHeaderLabels(headers);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(20);
    view->setWordWrap(false);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

// Builds the interface in code. The object names are the keys under which nibDidLoad and
// foundCoordinates ask for their widgets, so a name changed here must change there too. The holder
// is returned without a parent and carries the content and the bottom bar as children.
QWidget *buildMissingCoordinatesNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(u"contentView"_s);
    content->resize(760, 520);
    auto *layout = new QVBoxLayout(content);
    auto *explanation =
        new QLabel(localizedString("_FindMissingCoordinatesForPlacesSheet_Explanation"), content);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto *split = new QSplitter(Qt::Horizontal, content);
    QTableWidget *places =
        placesTable(split, "placesTableView",
                    {QString(), localizedString("_FindMissingCoordinatesForPlacesSheet_PlaceColumn"),
                     localizedString("_FindMissingCoordinatesForPlacesSheet_MatchesColumn")});
    // Takes back the stretching that placesTable gave the last column: here the place name in
    // column 1 takes the spare width and the match count keeps its 64 pixels.
    places->horizontalHeader()->setStretchLastSection(false);
    places->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    places->horizontalHeader()->resizeSection(0, 22);
    places->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    places->horizontalHeader()->resizeSection(2, 64);
    split->addWidget(places);
    auto *right = new QSplitter(Qt::Vertical, split);
    QTableWidget *proposals =
        placesTable(right, "proposedPlacesTableView",
                    {QString(), localizedString("_FindMissingCoordinatesForPlacesSheet_ProposalColumn"),
                     localizedString("_FindMissingCoordinatesForPlacesSheet_CountryColumn"),
                     localizedString("_FindMissingCoordinatesForPlacesSheet_LatitudeColumn"),
                     localizedString("_FindMissingCoordinatesForPlacesSheet_LongitudeColumn"),
                     localizedString("_FindMissingCoordinatesForPlacesSheet_PopulationColumn")});
    proposals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    proposals->horizontalHeader()->resizeSection(0, 22);
    proposals->horizontalHeader()->resizeSection(1, 130);
    right->addWidget(proposals);
    right->addWidget(placesTable(right, "eventsTableView",
                                 {localizedString("_FindMissingCoordinatesForPlacesSheet_EventColumn")}));
    split->addWidget(right);
    // Spare width is shared 2 to 3: of 500 extra pixels about 200 go to the places and 300 to the
    // proposals and events.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    auto *progress = new QProgressBar(content);
    progress->setObjectName(u"progressIndicator"_s);
    progress->setTextVisible(false);
    progress->setFixedHeight(10);
    // Stays hidden until startPlaceEvaluation shows it; stopPlaceEvaluation hides it again.
    progress->hide();
    layout->addWidget(progress);
    auto *failure = new QLabel(content);
    failure->setObjectName(u"lookupFailedView"_s);
    failure->setTextFormat(Qt::PlainText); // the reason comes from the network layer
    failure->setWordWrap(true);
    failure->setStyleSheet(u"QLabel { background: #fff4c2; border: 1px solid #d9b84a; padding: 6px; }"_s);
    // Shown only when foundCoordinates learns that the service could not be reached.
    failure->hide();
    layout->addWidget(failure);
    auto *bar = new QWidget(holder);
    bar->setObjectName(u"bottomBarContentView"_s);
    bar->resize(760, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *close = new QPushButton(localizedString("_FindMissingCoordinatesForPlacesSheet_CloseButton"), bar);
    close->setObjectName(u"closeButton"_s);
    barLayout->addWidget(close);
    return holder;
}

// A proposal without the "isFromLocalDatabase" key counts as the service's, so the service need
// not send such a key.
QImage originImage(const QVariantMap &proposal)
{
    return Images::imageNamed(QString::fromLatin1(proposal.value(u"isFromLocalDatabase"_s).toBool()
                                                      ? "CoordinatesWidgetFromDatabase.png"
                                                      : "CoordinatesWidgetFromArborly.png"),
                              QSize(16, 16));
}

// The item has no owner until setItem hands it to a table.
QTableWidgetItem *cell(const QString &value)
{
    return new QTableWidgetItem(value); // plain text: places and names come from outside
}

} // namespace

FindMissingCoordinatesForPlacesSheet_Place::FindMissingCoordinatesForPlacesSheet_Place(QString place,
                                                                                       QString country)
    : m_place(std::move(place)), m_country(std::move(country))
{
}

void FindMissingCoordinatesForPlacesSheet_Place::setProposedPlaces(const QList<QVariantMap> &proposals)
{
    m_proposedPlaces = proposals;
    // The flag separates "not asked yet" from "asked without a match"; an empty list of proposals
    // sets it as well.
    m_proposedPlacesQueried = true;
}

// Gives three kinds of text: "-" before the lookup, an empty text when it found nothing, and the
// number otherwise, such as "3" for three proposals.
QString FindMissingCoordinatesForPlacesSheet_Place::matchCount() const
{
    if (!m_proposedPlacesQueried)
        return u"-"_s;
    if (matchCountNumber() == 0)
        return QString();
    return formatString(u"%d"_s, matchCountNumber());
}

int FindMissingCoordinatesForPlacesSheet_Place::matchCountNumber() const
{
    return m_proposedPlaces ? static_cast<int>(m_proposedPlaces->size()) : 0;
}

// "Ulm" and "Germany" give "Ulm, Germany". With only one of them set that one stands alone without
// a comma, and with neither the text is empty.
QString FindMissingCoordinatesForPlacesSheet_Place::locationString() const
{
    if (!m_place.isEmpty() && !m_country.isEmpty())
        return formatString(u"%@, %@"_s, m_place, m_country);
    return m_place.isEmpty() ? m_country : m_place;
}

// The null image before an assignment leaves the first column without an icon.
QImage FindMissingCoordinatesForPlacesSheet_Place::assignedImage() const
{
    return m_coordinateHasBeenAssigned ? Images::imageNamed(u"CheckMark.png"_s, QSize(16, 16)) : QImage();
}

// Index and degrees are checked before the first event is touched, so a false result means that no
// event, picture or flag has changed.
bool FindMissingCoordinatesForPlacesSheet_Place::assignProposedPlaceToEvents(int proposalIndex)
{
    if (!m_proposedPlaces || proposalIndex < 0 || proposalIndex >= m_proposedPlaces->size())
        return false;
    const QVariantMap &proposal = m_proposedPlaces->at(proposalIndex);
    // Never a coordinate the proposal does not really give (no 0°, 0° for an unreadable text).
    const std::optional<double> latitude =
        FindCoordinatesWrapper::strictDegrees(proposal.value(u"latitude"_s), 90);
    const std::optional<double> longitude =
        FindCoordinatesWrapper::strictDegrees(proposal.value(u"longitude"_s), 180);
    if (!latitude || !longitude)
        return false;
    // The one proposal goes to the whole group: an entry with five events passes the same latitude
    // and longitude on five times.
    for (Event *event : std::as_const(m_events))
        PersonEditorActions::storeChosenCoordinate(event, latitude, longitude, false);
    // The pictures of all proposals are set anew, so that the check mark moves on a second choice.
    // With three proposals and index 1, the middle one gets the mark and the outer two show their
    // origin again.
    for (int i = 0; i < m_proposedPlaces->size(); ++i)
        (*m_proposedPlaces)[i].insert(
            u"assignedImage"_s, i == proposalIndex ? Images::imageNamed(u"CheckMark.png"_s, QSize(16, 16))
                                                   : originImage(m_proposedPlaces->at(i)));
    m_coordinateHasBeenAssigned = true;
    return true;
}

FindMissingCoordinatesForPlacesSheet::FindMissingCoordinatesForPlacesSheet(ObjectContext *context)
    : m_context(context)
{
    // Done in the constructor so that the builder is known before the interface is loaded; a
    // second sheet finds it registered and changes nothing.
    NibRegistry::registerNibIfAbsent(missingCoordinatesNib, buildMissingCoordinatesNib);
}

FindMissingCoordinatesForPlacesSheet::~FindMissingCoordinatesForPlacesSheet()
{
    // The sheet is the finder's delegate, so the lookup is ended while the sheet's members still
    // exist.
    stopPlaceEvaluation();
}

QString FindMissingCoordinatesForPlacesSheet::nibName() const
{
    return missingCoordinatesNib;
}

QString FindMissingCoordinatesForPlacesSheet::titleForHeader() const
{
    return localizedString("_FindMissingCoordinatesForPlacesSheet_HeaderTitle");
}

void FindMissingCoordinatesForPlacesSheet::nibDidLoad()
{
    m_placesTableView = outlet<QTableWidget>(u"placesTableView"_s);
    m_proposedPlacesTableView = outlet<QTableWidget>(u"proposedPlacesTableView"_s);
    m_eventsTableView = outlet<QTableWidget>(u"eventsTableView"_s);
    m_progressIndicator = outlet<QProgressBar>(u"progressIndicator"_s);
    // Without these four widgets nothing is connected and no lookup starts.
    if (!m_placesTableView || !m_proposedPlacesTableView || !m_eventsTableView || !m_progressIndicator)
        return;
    connect(m_proposedPlacesTableView, &QTableWidget::cellDoubleClicked, this, [this] { assignPlace(); });
    connect(m_placesTableView, &QTableWidget::itemSelectionChanged, this, [this] { showSelectedPlace(); });
    if (auto *close = outlet<QPushButton>(u"closeButton"_s))
        connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    // Comes after the outlets and connections because it fills the table and starts the lookups,
    // and the first answers may arrive before it returns.
    fillPlacesController();
}

void FindMissingCoordinatesForPlacesSheet::close()
{
    // Ended before the base class closes the sheet, so that no answer is delivered to a closed
    // one.
    stopPlaceEvaluation();
    BaseSheet::close();
}

// Events with the same key share one entry: "Ulm" with "Germany" gives "Ulm::Germany", and "Ulm"
// without a country gives "Ulm::?". Only when both texts are null is there no key; an empty text
// that is not null is written as "?".
std::optional<QString> FindMissingCoordinatesForPlacesSheet::placesDictionaryKeyForEvent(const Event *event)
{
    if (!event)
        return std::nullopt;
    const QString place = event->place();
    const QString country = event->country();
    if (place.isNull() && country.isNull())
        return std::nullopt;
    return formatString(u"%@::%@"_s, place.isEmpty() ? u"?"_s : place, country.isEmpty() ? u"?"_s : country);
}

// Rebuilds the entries from the document, shows them and starts the lookups over. Events whose
// place is null are not fetched at all.
void FindMissingCoordinatesForPlacesSheet::fillPlacesController()
{
    m_places.clear();
    m_eventsToEvaluate.clear();
    if (m_context) {
        Result<Predicate> predicate = Predicate::parse(u"coordinate == NULL AND place != NULL"_s);
        QMap<QString, std::shared_ptr<Place>> byKey;
        // A failed fetch counts as no events.
        if (Result<QList<ManagedObject *>> events =
                predicate ? m_context->executeFetchRequest(FetchRequest(u"Event"_s, *predicate))
                          : Result<QList<ManagedObject *>>(QList<ManagedObject *>());
            events) {
            for (ManagedObject *object : events.value()) {
                auto *event = dynamic_cast<Event *>(object);
                // An object that is no Event arrives here as null and gets no key, so the event is
                // known to be set after the test below.
                const std::optional<QString> key = placesDictionaryKeyForEvent(event);
                if (!key)
                    continue;
                // The map creates a null pointer for a new key, and the reference lets the new
                // entry be put straight into its slot. Map and list share the entry, so events
                // added later through the map appear in m_places too.
                std::shared_ptr<Place> &entry = byKey[*key];
                if (!entry) {
                    entry = std::make_shared<Place>(event->place(), event->country());
                    // The list keeps the order in which the places first turn up, while the map
                    // would sort them by key.
                    m_places.append(entry);
                }
                entry->addEvent(event);
            }
        }
    }
    // The queue is a second list of the same entries. It shrinks as answers arrive, while m_places
    // keeps its length and with it the row numbers.
    m_eventsToEvaluate = m_places;
    if (m_placesTableView) {
        m_placesTableView->setRowCount(static_cast<int>(m_places.size()));
        for (int row = 0; row < m_places.size(); ++row)
            showPlaceRow(row);
        // The notice takes up row 0 although m_places is empty; selectedPlace compares the row
        // with the list's size and so never treats it as a place.
        if (m_places.isEmpty()) {
            m_placesTableView->setRowCount(1);
            auto *empty =
                cell(localizedString("_FindMissingCoordinatesForPlacesSheet_NoPlacesFoundEmptyListString"));
            empty->setFlags(Qt::NoItemFlags);
            m_placesTableView->setItem(0, 1, empty);
        }
    }
    // Runs for an empty list too: the queue is then empty at the first step, and
    // evaluationFinished is emitted at once.
    startPlaceEvaluation();
}

// Can be called again for the same row, since setItem replaces the former items. A row outside
// m_places, such as the -1 of an entry that was not found, is ignored.
void FindMissingCoordinatesForPlacesSheet::showPlaceRow(int row)
{
    if (!m_placesTableView || row < 0 || row >= m_places.size())
        return;
    const Place &place = *m_places.at(row);
    auto *assigned = new QTableWidgetItem;
    assigned->setIcon(QIcon(QPixmap::fromImage(place.assignedImage())));
    m_placesTableView->setItem(row, 0, assigned);
    m_placesTableView->setItem(row, 1, cell(place.locationString()));
    auto *count = cell(place.matchCount());
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_placesTableView->setItem(row, 2, count);
}

void FindMissingCoordinatesForPlacesSheet::startPlaceEvaluation()
{
    // Each run gets a finder of its own; replacing an earlier one destroys it, which cancels its
    // request.
    m_findCoordinatesWrapper = std::make_unique<FindCoordinatesWrapper>(m_context);
    if (m_progressIndicator) {
        m_progressIndicator->setRange(0, static_cast<int>(m_places.size()));
        m_progressIndicator->setValue(0);
        m_progressIndicator->show();
    }
    evaluateNextEvent();
}

void FindMissingCoordinatesForPlacesSheet::evaluateNextEvent()
{
    // No finder means that the evaluation was stopped, so the chain ends here without a signal.
    if (!m_findCoordinatesWrapper)
        return;
    if (m_eventsToEvaluate.isEmpty()) {
        stopPlaceEvaluation();
        Q_EMIT evaluationFinished();
        return;
    }
    // The value is the number of places already answered: with 10 places and 7 still waiting it is
    // 10 - 7 = 3.
    if (m_progressIndicator)
        m_progressIndicator->setValue(m_progressIndicator->maximum() -
                                      static_cast<int>(m_eventsToEvaluate.size()));
    // The entry stays at the front of the queue until its answer arrives, which is how
    // foundCoordinates knows whose answer it is. The answer may come during the call and take the
    // entry off, but m_places still holds it, so the reference stays good.
    const Place &next = *m_eventsToEvaluate.front();
    // This mode asks the service even if the document has a match, so the user can choose between
    // both sources.
    m_findCoordinatesWrapper->findCoordinatesForPlaceName(next.place(), next.country(), this,
                                                          CoordinatesFinder::DocumentThenService);
}

void FindMissingCoordinatesForPlacesSheet::foundCoordinates(const QList<QVariantMap> &found, const QString &,
                                                            const QString &, bool)
{
    // An answer with no waiting entry belongs to nothing and is dropped, as takeFirst needs an
    // entry to take.
    if (m_eventsToEvaluate.isEmpty())
        return;
    // Without the service every other place would fail the same way, each after its own wait:
    // the user hears of it now, and the places keep no proposals.
    if (m_findCoordinatesWrapper && !m_findCoordinatesWrapper->lastFailure().isEmpty()) {
        // The text is copied because the finder that owns it is destroyed by the stop on the next
        // line.
        const QString reason = m_findCoordinatesWrapper->lastFailure();
        stopPlaceEvaluation();
        m_eventsToEvaluate.clear();
        if (auto *failure = outlet<QLabel>(u"lookupFailedView"_s)) {
            failure->setText(
                formatString(localizedString("_FindMissingCoordinatesForPlacesSheet_LookupFailed"), reason));
            failure->show();
        }
        Q_EMIT evaluationFinished();
        return;
    }
    // The answer belongs to the first waiting entry; unreadable degrees never become a proposal.
    QList<QVariantMap> proposals;
    for (const QVariantMap &candidate : found) {
        if (!FindCoordinatesWrapper::strictDegrees(candidate.value(u"latitude"_s), 90) ||
            !FindCoordinatesWrapper::strictDegrees(candidate.value(u"longitude"_s), 180))
            continue;
        QVariantMap proposal = candidate;
        // The picture travels inside the proposal's map, where showSelectedPlace reads it and an
        // assignment replaces it.
        proposal.insert(u"assignedImage"_s, originImage(candidate));
        proposals.append(proposal);
    }
    // Taken off before the next step, which would otherwise ask for the same place again.
    const std::shared_ptr<Place> entry = m_eventsToEvaluate.takeFirst();
    entry->setProposedPlaces(proposals);
    const int row = static_cast<int>(m_places.indexOf(entry));
    showPlaceRow(row);
    // The proposals and events tables show the selected place only, so another place's answer
    // leaves them and the user's selection in them alone.
    if (selectedPlace() == entry)
        showSelectedPlace();
    Q_EMIT placeEvaluated(row);
    // The lookup has finished its own work before it reported: the next one may start here.
    evaluateNextEvent();
}

// May be called repeatedly: after the first call the finder is gone and only the indicator is
// hidden again. That matters because the end of the queue, close and the destructor can each reach
// it for the same run.
void FindMissingCoordinatesForPlacesSheet::stopPlaceEvaluation()
{
    if (m_findCoordinatesWrapper) {
        m_findCoordinatesWrapper->cancelFindCoordinates();
        m_findCoordinatesWrapper.reset();
    }
    if (m_progressIndicator)
        m_progressIndicator->hide();
}

std::shared_ptr<FindMissingCoordinatesForPlacesSheet::Place>
FindMissingCoordinatesForPlacesSheet::selectedPlace() const
{
    if (!m_placesTableView)
        return nullptr;
    // At most one row can be selected, so the front row is the selection. The comparison with the
    // list's size also refuses the notice row of an empty list.
    const QModelIndexList rows = m_placesTableView->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.front().row() >= m_places.size())
        return nullptr;
    return m_places.at(rows.front().row());
}

void FindMissingCoordinatesForPlacesSheet::showSelectedPlace()
{
    const std::shared_ptr<Place> place = selectedPlace();
    // Without a selection, or before the place's lookup has answered, the list is empty and the
    // table loses its rows.
    const QList<QVariantMap> proposals =
        place && place->proposedPlaces() ? *place->proposedPlaces() : QList<QVariantMap>();
    // The row count is set first because setItem needs an existing row. Proposals keep their list
    // order, so the row number can be handed to assignProposedPlaceToEvents as its index.
    m_proposedPlacesTableView->setRowCount(static_cast<int>(proposals.size()));
    for (int row = 0; row < proposals.size(); ++row) {
        const QVariantMap &proposal = proposals.at(row);
        auto *image = new QTableWidgetItem;
        image->setIcon(QIcon(QPixmap::fromImage(proposal.value(u"assignedImage"_s).value<QImage>())));
        m_proposedPlacesTableView->setItem(row, 0, image);
        m_proposedPlacesTableView->setItem(row, 1, cell(proposal.value(u"name"_s).toString()));
        m_proposedPlacesTableView->setItem(row, 2, cell(proposal.value(u"country"_s).toString()));
        m_proposedPlacesTableView->setItem(row, 3, cell(proposal.value(u"latitude"_s).toString()));
        m_proposedPlacesTableView->setItem(row, 4, cell(proposal.value(u"longitude"_s).toString()));
        // Candidates from the document carry no population, so their cell stays empty.
        m_proposedPlacesTableView->setItem(row, 5, cell(proposal.value(u"population"_s).toString()));
    }
    const QList<Event *> events = place ? place->events() : QList<Event *>();
    m_eventsTableView->setRowCount(static_cast<int>(events.size()));
    // An event may go away while the sheet is open, so it is described only after isLive accepts
    // it. One that is refused keeps an empty row.
    for (int row = 0; row < events.size(); ++row)
        m_eventsTableView->setItem(row, 0,
                                   cell(PersonEditorActions::isLive(events.at(row))
                                            ? events.at(row)->objectDescription()
                                            : QString()));
}

// Reached by a double click in the proposals table; the click has selected the row that is read
// here.
void FindMissingCoordinatesForPlacesSheet::assignPlace()
{
    const std::shared_ptr<Place> place = selectedPlace();
    const QModelIndexList proposals = m_proposedPlacesTableView
                                          ? m_proposedPlacesTableView->selectionModel()->selectedRows()
                                          : QModelIndexList();
    if (!place || proposals.isEmpty())
        return;
    // A refused proposal has changed nothing, so the tables need no refresh.
    if (!place->assignProposedPlaceToEvents(proposals.front().row()))
        return;
    // The row is noted before the tables are refilled, because the model indexes in the list are
    // not kept up to date across changes to the table.
    const int proposalRow = proposals.front().row();
    // Refreshes the place's own row for its check mark, and then the proposals for the mark that
    // has moved among them.
    showPlaceRow(static_cast<int>(m_places.indexOf(place)));
    showSelectedPlace();
    // Selects the row again after the refill, so that the assigned proposal stays the current
    // choice.
    m_proposedPlacesTableView->selectRow(proposalRow);
}
