/*
 * Lets the user look up a place and pick one of the coordinates found. A typed or preset name runs
 * searchFieldChanged(), which empties the list, cancels the running lookup and starts a new one;
 * the finder answers through foundCoordinates(), which fills the list and ends the progress
 * display. The table model reads m_places through a pointer, so a change to that list must be
 * followed by showPlaces(). The chosen row is read back as latitude and longitude, and both must
 * be valid before commitSelection() commits.
 */
#include "app/ui/CoordinatesSelectionWidget.h"

#include "app/ui/AquaSelectionTableView.h"

#include "model/Coordinate.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString sourceIconKey = QStringLiteral("sourceIcon");
const QString populationNumberKey = QStringLiteral("populationNumber");

// The identifier is also the key under which a candidate's map holds the value. A null titleKey
// gives the column an icon as its header.
struct Column {
    const char *identifier;
    const char *titleKey;
};
// The order here is the order of the table's sections, and nibDidLoad() sets widths by position,
// so moving a row means moving its width too.
constexpr Column columns[] = {
    {"sourceIcon", nullptr},
    {"name", "_CoordinatesSelectionWidget_NameColumn"},
    {"country", "_CoordinatesSelectionWidget_CountryColumn"},
    {"populationNumber", "_CoordinatesSelectionWidget_PopulationColumn"},
    {"latitude", "_CoordinatesSelectionWidget_LatitudeColumn"},
    {"longitude", "_CoordinatesSelectionWidget_LongitudeColumn"},
};

} // namespace

// The candidates as rows; texts are shown as they came, never as markup.
class CoordinatesSelectionWidget::PlacesModel final : public QAbstractTableModel {
public:
    // Keeps the pointer without copying, so the list must outlive any use of the model.
    explicit PlacesModel(const QList<QVariantMap> *places, QObject *parent)
        : QAbstractTableModel(parent), m_places(places)
    {
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(m_places->size());
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(std::size(columns));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The index must be valid and within the current list; there is no check here.
        const QVariantMap &place = m_places->at(index.row());
        const QString key = QString::fromLatin1(columns[index.column()].identifier);
        if (key == sourceIconKey)
            return role == Qt::DecorationRole ? place.value(sourceIconKey) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const QVariant value = place.value(key);
        // A population is written with the default locale's digit grouping. A candidate without
        // one gives an empty cell, since an invalid value turns into an empty text.
        return key == populationNumberKey && value.isValid() ? QLocale().toString(value.toLongLong())
                                                             : value.toString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        const Column &column = columns[section];
        if (!column.titleKey)
            return role == Qt::DecorationRole
                       ? QVariant(Images::imageNamed(QStringLiteral("CoordinatesWidgetSourceHeaderIcon.png"),
                                                     QSize(14, 14)))
                       : QVariant();
        return role == Qt::DisplayRole ? localizedString(QString::fromLatin1(column.titleKey)) : QVariant();
    }
    // Called after the list has changed, this makes the views read everything again and drop their
    // selection, so a row chosen among the old candidates does not carry over to the new ones.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const QList<QVariantMap> *m_places;
};

CoordinatesSelectionWidget::CoordinatesSelectionWidget(const QString &placeName, const QString &countryName,
                                                       ObjectContext *context,
                                                       std::unique_ptr<CoordinatesFinder> finder,
                                                       QObject *parent)
    : BaseFloatingWidget(parent), m_originalPlaceName(placeName), m_originalCountryName(countryName),
      m_finder(std::move(finder)), m_context(context)
{
    registerInterface(nibName());
}

CoordinatesSelectionWidget::~CoordinatesSelectionWidget()
{
    if (m_finder)
        m_finder->cancelFindCoordinates(); // no report reaches a destroyed widget
}

QString CoordinatesSelectionWidget::title() const
{
    return localizedString(QStringLiteral("_CoordinatesSelectionWidget_Title"));
}

QWidget *CoordinatesSelectionWidget::buildInterface()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("CoordinatesSelectionWidgetContent"));
    content->resize(784, 314);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *fields = new QHBoxLayout;
    auto *placeLabel = new QLabel(localizedString(QStringLiteral("_CoordinatesSelectionWidget_PlaceLabel")));
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setClearButtonEnabled(true);
    auto *countryLabel =
        new QLabel(localizedString(QStringLiteral("_CoordinatesSelectionWidget_CountryLabel")));
    m_countrySearchField = new QLineEdit;
    m_countrySearchField->setObjectName(QStringLiteral("countrySearchField"));
    m_countrySearchField->setClearButtonEnabled(true);
    m_indicator = new QProgressBar;
    m_indicator->setObjectName(QStringLiteral("indicator"));
    m_indicator->setRange(0, 0); // spins while a lookup runs
    m_indicator->setTextVisible(false);
    m_indicator->setFixedWidth(60);
    fields->addWidget(placeLabel);
    fields->addWidget(m_searchField, 3);
    fields->addWidget(countryLabel);
    fields->addWidget(m_countrySearchField, 2);
    fields->addWidget(m_indicator);
    layout->addLayout(fields);

    auto *table = new AquaSelectionTableView;
    m_tableView = table;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_model = new PlacesModel(&m_places, m_tableView);
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_tableView, 1);

    m_messageText = new QLabel;
    m_messageText->setObjectName(QStringLiteral("messageText"));
    m_messageText->setTextFormat(Qt::PlainText); // it names the country the user typed
    layout->addWidget(m_messageText);

    // textEdited reports typing but not setText(), so code that fills a field has to call
    // searchFieldChanged() itself.
    connect(m_searchField, &QLineEdit::textEdited, this, [this] { searchFieldChanged(); });
    connect(m_countrySearchField, &QLineEdit::textEdited, this, [this] { searchFieldChanged(); });
    // A double click on a row, or Return; without a chosen candidate nothing is committed.
    table->setDoubleAction([this](AquaSelectionTableView *) { commitSelection(); });
    // Return runs the lookup again even when the text has not changed.
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { searchFieldChanged(); });
    return content;
}

void CoordinatesSelectionWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    m_indicator->hide();
    m_tableView->setColumnWidth(0, 24);
    m_tableView->setColumnWidth(1, 260);
    m_tableView->setColumnWidth(2, 150);
    m_tableView->setColumnWidth(3, 100);
    m_tableView->setColumnWidth(4, 100);
    // The country goes in before the place, so the one lookup started below already uses both.
    // Without a place name no lookup starts.
    if (!m_originalCountryName.isNull())
        m_countrySearchField->setText(m_originalCountryName);
    if (!m_originalPlaceName.isNull()) {
        m_searchField->setText(m_originalPlaceName);
        searchFieldChanged();
    }
}

void CoordinatesSelectionWidget::setPlaceName(const QString &name)
{
    // Null means "leave as it is", while an empty name is taken over: it clears the field and
    // stops the lookup.
    if (name.isNull())
        return;
    m_originalPlaceName = name;
    // Before the interface is built the name is only remembered; nibDidLoad() puts it into the
    // field later.
    if (m_searchField) {
        m_searchField->setText(name);
        searchFieldChanged();
    }
}

void CoordinatesSelectionWidget::setCountryName(const QString &name)
{
    if (name.isNull())
        return;
    m_originalCountryName = name;
    if (m_countrySearchField) {
        m_countrySearchField->setText(name);
        searchFieldChanged();
    }
}

void CoordinatesSelectionWidget::setPlaceNameIgnoringCommaSeperator(const QString &name)
{
    // "Portland, Oregon" becomes "Portland". Null is passed on as null, so it still changes
    // nothing.
    setPlaceName(name.isNull() ? name : name.section(QLatin1Char(','), 0, 0));
}

void CoordinatesSelectionWidget::setCountryNameIgnoringCommaSeperator(const QString &name)
{
    // Here too the text before the first comma is what counts: "France, Europe" becomes "France".
    setCountryName(name.isNull() ? name : name.section(QLatin1Char(','), 0, 0));
}

void CoordinatesSelectionWidget::showAttachedToView(QWidget *view, int alignment)
{
    BaseFloatingWidget::showAttachedToView(view, QSize(800, 350), alignment);
}

void CoordinatesSelectionWidget::searchFieldChanged()
{
    if (!m_searchField)
        return;
    // The old candidates go before the new lookup starts, so none of them can be committed for a
    // name that has since changed.
    m_places.clear();
    showPlaces();
    m_messageText->clear();
    // A country alone is not looked up. Emptying the place also stops a lookup still running for
    // the earlier text.
    if (m_searchField->text().isEmpty()) {
        if (m_finder)
            m_finder->cancelFindCoordinates();
        m_indicator->hide();
        return;
    }
    if (!m_finder)
        return;
    // Without this, a late report for the previous text could fill the list.
    m_finder->cancelFindCoordinates();
    // The indicator has to appear before the lookup starts: the finder may report from within the
    // call, and foundCoordinates() would then hide it too early, leaving it spinning with nothing
    // to wait for.
    m_indicator->show();
    m_finder->findCoordinatesForPlaceName(m_searchField->text(), m_countrySearchField->text(), this,
                                          CoordinatesFinder::DocumentThenService);
}

void CoordinatesSelectionWidget::foundCoordinates(const QList<QVariantMap> &places, const QString &,
                                                  const QString &countryName, bool didMatchCountryName)
{
    m_places.clear();
    // Taken by value because the candidate gets extra entries before it is stored.
    for (QVariantMap place : places) {
        bool ok = false;
        const qint64 population =
            place.value(QStringLiteral("population")).toString().trimmed().toLongLong(&ok);
        // "1200" is kept as a number; "0", "-5", an empty text or a word is not. Removing the key
        // in that case leaves the cell blank, even if the candidate arrived with a value under it.
        if (ok && population >= 1)
            place.insert(populationNumberKey, population);
        else
            place.remove(populationNumberKey);
        const bool local = place.value(QStringLiteral("isFromLocalDatabase")).toBool();
        // The icon tells the user whether the candidate comes from the document's own data or from
        // the service.
        place.insert(sourceIconKey,
                     Images::imageNamed(local ? QStringLiteral("CoordinatesWidgetFromDatabase.png")
                                              : QStringLiteral("CoordinatesWidgetFromArborly.png"),
                                        QSize(16, 16)));
        m_places.append(place);
    }
    showPlaces();
    if (m_indicator)
        m_indicator->hide();
    if (m_messageText) {
        // The warning needs a country that was given but not recognised. Other reports clear the
        // line, so no earlier warning remains.
        if (!countryName.isEmpty() && !didMatchCountryName)
            m_messageText->setText(
                formatString(localizedString(QStringLiteral(
                                 "_CoordinatesSelectionWidget_CountryNameNotMatchedWarningText")),
                             countryName));
        else
            m_messageText->clear();
    }
}

void CoordinatesSelectionWidget::showPlaces()
{
    if (m_model)
        m_model->reset();
}

QString CoordinatesSelectionWidget::messageText() const
{
    return m_messageText ? m_messageText->text() : QString();
}

bool CoordinatesSelectionWidget::isSearching() const
{
    // isHidden() gives the indicator's own state. isVisible() would also be false while the window
    // around it is not on screen, though a lookup is running.
    return m_indicator && !m_indicator->isHidden();
}

// Gives the chosen candidate's value in degrees, or nothing when no row is chosen or the value is
// unusable.
std::optional<double> CoordinatesSelectionWidget::selectedDegrees(const QString &key, double limit) const
{
    if (!m_tableView || !m_tableView->selectionModel())
        return std::nullopt;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.front().row() >= m_places.size())
        return std::nullopt;
    const double degrees =
        Coordinate::floatValueForCoordinateString(m_places.at(rows.front().row()).value(key).toString());
    // The limit itself is allowed: with 90, a value of -90 passes and 91 does not. Infinity and
    // NaN are refused as well.
    if (!std::isfinite(degrees) || std::fabs(degrees) > limit)
        return std::nullopt;
    return degrees;
}

std::optional<double> CoordinatesSelectionWidget::selectedLatitude() const
{
    return selectedDegrees(QStringLiteral("latitude"), 90);
}

std::optional<double> CoordinatesSelectionWidget::selectedLongitude() const
{
    return selectedDegrees(QStringLiteral("longitude"), 180);
}

void CoordinatesSelectionWidget::commitSelection()
{
    // The test is whether a value exists, not whether it differs from zero, so a candidate on the
    // equator with latitude 0 can be committed.
    if (selectedLatitude() && selectedLongitude())
        commit();
}
