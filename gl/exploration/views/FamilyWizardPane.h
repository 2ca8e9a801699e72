#pragma once
// The "Family Wizard" pane: the user enters a family by walking through it. Its exploration view
// (FamilyWizardPane_ExplorationView) shows the selected person among rows of relatives, the
// person-info sub view edits that person and adds relatives to it, and the person list picks the
// person to start from. The pane is the exploration view's delegate and routes the view's events
// to the other two sub views, which it asks its container for by class name each time (one that is
// not open is skipped). When the document holds no person, a start sheet asks for the first one
// half a second after the pane opened, unless the pane is gone by then.
//
// Settings live under "FamilyWizardPane_<key>"; the pane attribute "startPerson" keeps the person
// of the card last selected, so the wizard opened again from the path starts there.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/SubViewContainerPaneController.h"

#include <functional>

class ExplorationView;
class ExplorationViewPerson;
class FamilyWizardPane_PersonInfo;
class FamilyWizardPane_PersonList;

class FamilyWizardPane final : public SubViewContainerPaneController {
    Q_OBJECT
public:
    explicit FamilyWizardPane(std::shared_ptr<FunctionPaneDescription> description);
    ~FamilyWizardPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("FamilyWizardPane.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    // Counts the document's persons; with none, the start sheet is asked for later.
    void nibDidLoad() override;
    // Passes the settings to the view and selects the "startPerson" in the list.
    void contentViewDidAddToSuperView() override;
    // The exploration sub view made its view: it gets the pane's settings.
    void explorationViewDidLoad(ExplorationView *view);
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QWidget *mainContentView() const override;

    // The open sub views; nullptr for one that is not open.
    ExplorationView *explorationView() const;
    FamilyWizardPane_PersonInfo *personInfo() const;
    FamilyWizardPane_PersonList *personList() const;

    // The exploration view's delegate.
    void selectedPersonDidChange(ExplorationViewPerson *card);
    void generatedViewForPerson(ExplorationViewPerson *card);
    void plusButtonClicked(ExplorationViewPerson *card);

    // Opens the start sheet over the window; nothing when the pane is no longer shown.
    void openCreateStartPersonWindow();

    // How the pane asks for the start sheet later: after `milliseconds`, the call, unless `context`
    // is gone. QTimer::singleShot unless a test holds the call.
    using DelayedCall = std::function<void(QObject *context, int milliseconds, std::function<void()> call)>;
    static void setDelayedCall(DelayedCall call);
    static constexpr int startSheetDelay = 500;

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QWidget *buildOptionsView() override;
    // Passes the setting of the key to the exploration view.
    void passSettingToView(const QString &key, ExplorationView *view);
};
