#pragma once
// The floating picker of a place's coordinates: a place field and a country field, the candidates
// a finder delivers (the document's own events first, then the location service by falling
// population) with their origin and population, and a line that warns when the service did not
// know the country. Every change of either field restarts the lookup; only the last one reports.
// A commit happens only with a chosen candidate, so nothing is ever written for "no choice".

#include "app/ui/BaseFloatingWidget.h"
#include "app/ui/CoordinatesFinder.h"

#include <memory>
#include <optional>

class ObjectContext;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;

class CoordinatesSelectionWidget final : public BaseFloatingWidget, public CoordinatesFinderDelegate {
    Q_OBJECT
public:
    // Keeps the texts and the finder; nothing is searched before the first show.
    CoordinatesSelectionWidget(const QString &placeName, const QString &countryName, ObjectContext *context,
                               std::unique_ptr<CoordinatesFinder> finder, QObject *parent = nullptr);
    ~CoordinatesSelectionWidget() override;

    // Null texts are ignored; otherwise the field takes the text and the search runs again.
    void setPlaceName(const QString &name);
    void setCountryName(const QString &name);
    // The same with only the part before the first comma.
    void setPlaceNameIgnoringCommaSeperator(const QString &name);
    void setCountryNameIgnoringCommaSeperator(const QString &name);

    // A window of 800 by 350 points attached to the view.
    void showAttachedToView(QWidget *view, int alignment);
    using BaseFloatingWidget::showAttachedToView;

    void searchFieldChanged();
    void foundCoordinates(const QList<QVariantMap> &places, const QString &placeName,
                          const QString &countryName, bool didMatchCountryName) override;

    // The chosen candidate's degrees; none while no row is chosen.
    std::optional<double> selectedLatitude() const;
    std::optional<double> selectedLongitude() const;
    // Commits only while a candidate is chosen.
    void commitSelection();

    // The listed candidates, with "populationNumber" and "sourceIcon" added.
    const QList<QVariantMap> &places() const { return m_places; }
    QString messageText() const;
    bool isSearching() const;

    QString nibName() const override { return QStringLiteral("CoordinatesSelectionWidget.nib"); }
    QString title() const override;
    void nibDidLoad() override;

    QLineEdit *searchField() const { return m_searchField; }
    QLineEdit *countrySearchField() const { return m_countrySearchField; }
    QTableView *tableView() const { return m_tableView; }

protected:
    QWidget *buildInterface() override;

private:
    class PlacesModel;
    void showPlaces();
    std::optional<double> selectedDegrees(const QString &key, double limit) const;

    QString m_originalPlaceName;
    QString m_originalCountryName;
    std::unique_ptr<CoordinatesFinder> m_finder;
    ObjectContext *m_context; // not owned
    QList<QVariantMap> m_places;
    PlacesModel *m_model = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLineEdit *m_countrySearchField = nullptr;
    QTableView *m_tableView = nullptr;
    QProgressBar *m_indicator = nullptr;
    QLabel *m_messageText = nullptr;
};
