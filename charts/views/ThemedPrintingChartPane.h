#pragma once
// The themed printing chart of a person ("personObject"): the ancestors on a designed sheet of one
// of the styles of the folder "ThemedPrintingStyles" among the resources, in white or black cards,
// on a page of the document's paper size, printed on exactly one page. No sidebar item opens it;
// it opens by its class name from a pane description. The chosen style is stored by its name
// ("SelectedStyleName"), so that a new style moves no other; a name that is gone picks the first.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "charts/ThemedPrintStyles.h"
#include "charts/views/ThemedPrintingChart.h"

#include <QComboBox>
#include <QPointer>

class ButtonBarButton;
class Person;

class ThemedPrintingChartPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit ThemedPrintingChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~ThemedPrintingChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override;
    // The folder of the styles; tests point it elsewhere.
    static QString stylesFolder();
    static void setStylesFolder(const QString &folder);

    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QWidget *viewForPrinting() const override;
    Pagination horizontalPagination() const override { return FitPagination; }
    Pagination verticalPagination() const override { return FitPagination; }
    bool outerScrollViewForPane() const override { return true; }

    void buildStyles();
    void buildBoxes();
    void rebuild();
    void toggleLandscape();
    // The page follows the document's paper, the frame the scroll view.
    void layOutPage();

    Person *personObject() const;
    const QList<ThemedPrintStyles::Style> &stylePaths() const { return m_styles; }
    QComboBox *stylesPopUpButton() const { return m_stylesPopUpButton; }
    QComboBox *boxesPopUpButton() const { return m_boxesPopUpButton; }
    ThemedPrintingChartView *view() const { return m_view; }
    ButtonBarButton *landscapeToggleButton() const { return m_landscapeToggleButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<ThemedPrintStyles::Style> m_styles;
    QPointer<QWidget> m_frame;
    QPointer<ThemedPrintingChartView> m_view;
    QPointer<QComboBox> m_stylesPopUpButton;
    QPointer<QComboBox> m_boxesPopUpButton;
    QPointer<ButtonBarButton> m_landscapeToggleButton;
    quint64 m_printInfoObserver = 0;
};
