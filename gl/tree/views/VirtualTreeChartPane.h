#pragma once
// The "Virtual Tree" pane: the whole family tree of the document in three dimensions. It keeps the
// tree's settings (preference set "VirtualTreePaneV3") and sets off what a change needs in the 3D
// view (new meshes, new colours or a new layout run), fills the bottom bar (PNG, full screen, the
// scope selector and the spinner of the layout thread) and focuses the tree on a person. It holds
// no reference to the 3D view: it asks its container for the open main view each time.
//
// The layout thread reports through alignmentDidStart and alignmentDidEnd on the main thread; the
// pane clears itself as their target before it goes.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"

#include <QPointer>

class ButtonBarButton;
class FunctionPaneContainerView;
class Person;
class QButtonGroup;
class QWidget;
class VirtualTree_3DView;
class VirtualTreeChartPane_Spinner;

class VirtualTreeChartPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit VirtualTreeChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~VirtualTreeChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen() { return true; }

    QString nibName() const override { return QStringLiteral("VirtualTreeChartPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("VirtualTreePaneV3"); }
    bool outerScrollViewForPane() const override { return true; }
    bool showAvailableSubViewsPopUpButtonIfAvailable() const override { return false; }
    QVariant defaultValueForKey(const QString &key) const override;
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QWidget *mainContentView() const override;

    // The 3D view of the open main view; nullptr when none is open.
    VirtualTree_3DView *mainView3DView() const;
    FunctionPaneContainerView *functionPaneContainerView() const;

    // The camera eases to the person's box, which is marked focused; nullptr keeps the camera.
    void focusOnPerson(Person *person);
    Person *currentlyFocusedPerson() const { return m_currentlyFocusedPerson; }

    Q_INVOKABLE void alignmentDidStart();
    Q_INVOKABLE void alignmentDidEnd();

    void saveAsPNGButton();
    void openAsFullScreenButton();
    void subTreeSegmentedControlChanged(int segment);

    ButtonBarButton *saveAsPictureButton() const;
    ButtonBarButton *openAsFullScreenButtonWidget() const;
    QWidget *progressIndicator() const;
    bool progressIndicatorIsAnimating() const;
    QButtonGroup *subTreeSegmentedControl() const;

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QWidget *buildOptionsView();

    Person *m_currentlyFocusedPerson = nullptr;         // the document's, not owned
    QPointer<ButtonBarButton> m_saveAsPictureButton;    // belongs to the bar
    QPointer<ButtonBarButton> m_openAsFullScreenButton; // belongs to the bar
    QPointer<VirtualTreeChartPane_Spinner> m_progressIndicator;
    QPointer<QButtonGroup> m_subTreeSegmentedControl;
};
