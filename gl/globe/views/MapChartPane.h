#pragma once
// The "Map" pane: the places of the document's events on a turning globe or a flat map, with a list
// of those events beside it. It arranges its two sub views (the globe, MapChartPane_MainView, and
// the event list, MapChartPane_EventList), keeps the settings both read (preference set
// "MapChartPaneV2"), reacts to their changes (rebuilding the pins, asking for places again, melting
// the map), and fills the bottom bar with the zoom slider, the full-screen button and the
// globe/flat switch. It holds no reference to its sub views: it asks its container each time.

#include "app/panes/SubViewContainerPaneController.h"

#include "app/panes/ButtonBarButton.h"

#include <QButtonGroup>
#include <QPointer>
#include <QSlider>

class MapChartPane_EventList;
class MapChartView;

class MapChartPane final : public SubViewContainerPaneController {
    Q_OBJECT
public:
    explicit MapChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~MapChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen() { return true; }

    QString nibName() const override { return QStringLiteral("MapChartPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("MapChartPaneV2"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QWidget *mainContentView() const override;

    // The globe of the open main sub view, and the open event list; nullptr when not open.
    MapChartView *mapChartView() const;
    MapChartPane_EventList *eventList() const;

    // The globe's pins and the list's shading again.
    void rebuild();
    // "zoom" = 6.03 − value (the slider runs from 0 to 5, closer to the right).
    void zoomSliderChanged(double value);
    void openAsFullScreenButton();
    void flatChartSegmentedControlChanged(int segment);

    QSlider *zoomSlider() const { return m_zoomSlider; }
    QButtonGroup *flatChartSegmentedControl() const { return m_flatChartSegmentedControl; }
    ButtonBarButton *openAsFullScreenButtonWidget() const { return m_openAsFullScreenButton; }
    // The slider's steps: its integer range is 0 to 500 for the values 0.0 to 5.0.
    static constexpr int zoomSliderSteps = 100;

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QWidget *buildOptionsView() override;
    void moveZoomSlider();

    QPointer<QSlider> m_zoomSlider;                     // belongs to the bar
    QPointer<QButtonGroup> m_flatChartSegmentedControl; // belongs to the bar
    QPointer<ButtonBarButton> m_openAsFullScreenButton; // belongs to the bar
};
