#pragma once
// The "Virtual Tree" pane: the whole family tree of the document in three dimensions, beside a
// person list, the focused person's relatives and a navigation pad. It keeps the tree's settings
// (preference set "VirtualTreePaneV3") and sets off what a change needs in the 3D view (new meshes,
// new colours or a new layout run), fills the bottom bar (PNG, full screen, the scope selector and
// the spinner of the layout thread), focuses the tree on a person (all persons shown, or only those
// within 5 or 3 generation steps) and hands choices between its sub views: a box clicked selects
// the person in the list, a choice in either list focuses the tree, a double click opens the
// person's editor. It holds no reference to its sub views: it asks its container for the open one
// each time.
//
// The layout thread reports through alignmentDidStart and alignmentDidEnd on the main thread; the
// pane clears itself as their target before it goes.

#include "app/panes/SubViewContainerPaneController.h"

#include <QPointer>

class ButtonBarButton;
class Person;
class QButtonGroup;
class QWidget;
class VirtualTree_3DView;
class VirtualTreeChartPane_Spinner;

class VirtualTreeChartPane final : public SubViewContainerPaneController {
    Q_OBJECT
public:
    explicit VirtualTreeChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~VirtualTreeChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    // The frame sizes of the two lists ("minFrameSize" 250 by 150, "maxFrameSize" 400 wide and as
    // high as there is); invalid for other keys.
    static QVariant listSubViewFrameSize(const QString &key);

    QString nibName() const override { return QStringLiteral("VirtualTreeChartPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("VirtualTreePaneV3"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QWidget *mainContentView() const override;

    // The 3D view of the open main view; nullptr when none is open.
    VirtualTree_3DView *mainView3DView() const;

    // The camera eases to the person's box, which is marked focused (within the restricted scope,
    // if one is chosen), and the relatives list shows the person's relatives; nullptr keeps the
    // camera and empties the relatives list. The pane reopens on the person along the path.
    void focusOnPerson(Person *person);
    Person *currentlyFocusedPerson() const { return m_currentlyFocusedPerson; }

    // The hand-offs of the sub views.
    void personListSelectedPerson(Person *person);
    void personScopeSelectedPerson(Person *person);
    // The person list selects the person, which focuses the tree.
    void main3DViewSelectedPerson(Person *person);
    // The person list opens the editor of its selected person, unless the view is full screen.
    void main3DViewDoubleClickedPerson(Person *person);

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
    QWidget *buildOptionsView() override;
    // The open sub view of that class name; nullptr when it is not open.
    template <typename T> T *openSubView(const QString &name) const;

    Person *m_currentlyFocusedPerson = nullptr;         // the document's, not owned
    bool m_opening = false;                             // while nibDidLoad applies the settings
    QPointer<ButtonBarButton> m_saveAsPictureButton;    // belongs to the bar
    QPointer<ButtonBarButton> m_openAsFullScreenButton; // belongs to the bar
    QPointer<VirtualTreeChartPane_Spinner> m_progressIndicator;
    QPointer<QButtonGroup> m_subTreeSegmentedControl;
};
