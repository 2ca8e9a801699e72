#pragma once
// The base of every chart pane of the main window: one drawing layer shown in one chart view
// (the pane's content), the rebuild protocol its subclasses fill, the colour theme, the zoom slider
// with size to fit, PNG and PDF export, saving the chart into the document and printing it on one
// page. Options are pane preferences; every change but the zoom rebuilds the chart, once per turn
// of the event loop however many changes arrive in it.
//
// The pane owns its layer; the view belongs to the pane's interface and never outlives the layer.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"
#include "charts/views/ChartView.h"

#include <QComboBox>
#include <QFont>
#include <QScrollArea>
#include <QSlider>

#include <QPointer>

#include <array>
#include <memory>
#include <optional>

class BaseChartView;
class ButtonBarButton;
class ChartView;
class CustomSaveSheetController;
class Drawplane;
class Event;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QSlider;
class QSpinBox;
class SavedChart;

class BaseChartFunctionPaneController : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    ~BaseChartFunctionPaneController() override;

    Drawplane *drawplane() const { return m_drawplane.get(); }
    ChartView *graphicsView() const { return m_graphicsView; }

    // Empties the layer; subclasses call it first, then fill the layer inside an editing bracket.
    virtual void rebuild();
    // Asks for a rebuild at the end of the current turn of the event loop; many asks, one rebuild.
    void setNeedsRebuild();
    bool rebuildPending() const { return m_rebuildPending; }
    // How many rebuilds ran.
    int rebuildCount() const { return m_rebuildCount; }

    // The localised name of the event's type, looked up once per type and rebuild.
    QString localizedEventTypeString(const Event &event);
    // The opening tag of a span in the font (ChartBox::spanOpening), kept for each of the boxes'
    // text styles while that style's font stays the same: a chart's boxes open tens of thousands
    // of spans in a handful of fonts.
    QString spanOpeningForStyle(int style, const QFont &font);

    virtual bool alwaysFitWidthWhenSizeToFit() const { return false; }
    // Size to fit fits the height alone (a wide chart then scrolls sideways).
    virtual bool alwaysFitHeightWhenSizeToFit() const { return false; }
    QWidget *mainContentView() const override;
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    void eventSelectorChanged() override;

    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    int pathPaneBackgroundMode() const override { return 2; }
    bool outerScrollViewForPane() const override { return true; }
    void contentViewDidAddToSuperView() override;
    void contentViewWillBeRemovedFromSuperView() override;
    QWidget *viewForPrinting() const override;
    Pagination horizontalPagination() const override { return FitPagination; }
    Pagination verticalPagination() const override { return FitPagination; }

    // The bottom bar's actions.
    // Hands the chart to a new chart editor, which stores it as a new saved chart titled with the
    // pane's name only when the user saves, and shows a freshly built chart; false when the
    // document has no editor.
    bool editGraphics();
    // A fresh empty layer for the view, rebuilt.
    void rebuildWithNewGraphicsView();
    void saveGraphics();
    // Stores the chart as a new saved chart under the name; nullptr when the document refused it.
    SavedChart *saveChanges(const QString &title);
    void zoomSliderChanged();
    void sizeToFit();
    void themeSelectionPopUpChanged();
    void scrollViewFrameChanged();

    // The theme pop-up of the options view: the three themes, the stored one selected.
    void buildThemePopUp(QComboBox *popUp);
    QComboBox *themeSelectionPopUp() const { return m_themeSelectionPopUp; }

    bool zoomSliderChangedSinceLastSizeToFit() const { return m_zoomSliderChangedSinceLastSizeToFit; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    ButtonBarButton *editGraphicsButton() const { return m_editGraphicsButton; }
    ButtonBarButton *saveGraphicsButton() const { return m_saveGraphicsButton; }
    ButtonBarButton *sizeToFitButton() const { return m_sizeToFitButton; }
    ButtonBarButton *saveAsPNGButton() const { return m_saveAsPNGButton; }
    ButtonBarButton *saveAsPDFButton() const { return m_saveAsPDFButton; }
    // The naming sheet while a save is asked for.
    CustomSaveSheetController *saveSheet() const { return m_saveSheet.lock().get(); }
    // The pane's name in the path bar (what a save proposes).
    virtual QString chartDisplayName() const = 0;

protected:
    explicit BaseChartFunctionPaneController(std::shared_ptr<FunctionPaneDescription> description);

    // The content: the chart view, with the options view the subclass builds (buildOptionsView).
    QWidget *buildInterface(const QString &nibName) override;
    // The subclass's options, shown in the bubble; null for none.
    virtual QWidget *buildOptionsView() { return nullptr; }
    // Controls of the options view bound to the pane preference of the key (titled with the
    // localised text of the title key), the stored value brought into the control's range.
    QSpinBox *addOptionSpinBox(QFormLayout *form, const QString &key, const QString &titleKey, int minimum,
                               int maximum);
    QCheckBox *addOptionCheckBox(QFormLayout *form, const QString &key, const QString &titleKey);
    void addThemePopUp(QFormLayout *form);
    // The base font's selector under its label, and the event selector as the view's second column.
    void addFontAndEventSelectors(QFormLayout *form, QBoxLayout *columns);
    virtual std::unique_ptr<ChartView> makeChartView(Drawplane *layer);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scalingFactorChanged(qreal percent);

    std::unique_ptr<Drawplane> m_drawplane;
    QPointer<ChartView> m_graphicsView;
    QPointer<QSlider> m_zoomSlider;
    QPointer<ButtonBarButton> m_editGraphicsButton;
    QPointer<ButtonBarButton> m_saveGraphicsButton;
    QPointer<ButtonBarButton> m_sizeToFitButton;
    QPointer<ButtonBarButton> m_saveAsPNGButton;
    QPointer<ButtonBarButton> m_saveAsPDFButton;
    QPointer<QComboBox> m_themeSelectionPopUp;
    QPointer<QWidget> m_followedScrollView;
    std::weak_ptr<CustomSaveSheetController> m_saveSheet;
    bool m_zoomSliderChangedSinceLastSizeToFit = false;
    bool m_settingZoom = false;
    QHash<QString, QString> m_eventTypeNames;
    struct SpanOpening {
        QFont font;
        QString tag;
    };
    std::array<std::optional<SpanOpening>, 8> m_spanOpenings;
    bool m_rebuildPending = false;
    int m_rebuildCount = 0;
};
