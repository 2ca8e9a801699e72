#pragma once
// The list of every family of the document: the man, the woman, the marriage date and place
// (switchable), label, media, note and coordinate markers; a word filter over the partners' and the
// children's names; adding, removing, bookmarking and labelling families; and opening the chosen
// family in the follow-up pane the description names (the family editor, or the chart or report
// the list stands in front of as a chooser). Families cannot be dragged out.

#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/ObjectListPane.h"
#include "platform/store/ObjectContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class Family;
class Person;
class ManagedObject;
class PreferenceSavingArrayController;
class QMenu;

// The family table; it numbers the ancestors of its first selected family.
class FamilyListPaneTableView final : public AquaSelectionContextualTableView {
    Q_OBJECT
public:
    using AquaSelectionContextualTableView::AquaSelectionContextualTableView;
    void setFamilyArrayController(ArrayController *controller) { m_familyArrayController = controller; }
    // Beeps and changes nothing without a selection; answers whether it numbered.
    bool setKekuleNumber();

private:
    QPointer<ArrayController> m_familyArrayController;
};

class FamilyListPane final : public ObjectListPane {
    Q_OBJECT
public:
    explicit FamilyListPane(std::shared_ptr<FunctionPaneDescription> description);
    ~FamilyListPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("FamilyListPane.nib"); }
    int pathPaneBackgroundMode() const override { return 9; }
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    // Keeps the selection in the description before the path moves on.
    void contentViewWillBeRemovedFromSuperView() override;

    void addFamily();
    void removeFamily();
    // fromTable: a double click or Return in the table, which opens nothing without a row.
    void editFamily(bool fromTable = false);
    void toggleFamilyBookmarked();
    // Searches duplicates of the selected families' members: per family the man, the woman, then
    // the children (a person of two families twice). Only while a duplicate search is registered.
    void findDuplicatedToMerge();
    static QList<Person *> personsForDuplicateSearch(const QList<ManagedObject *> &families);
    void labelChanged(ManagedObject *label);
    void searchFieldChanged() override;
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects);
    // Titles the partner columns by "familyMemberLabelDisplayStyle".
    void updateTableHeaders();

    PreferenceSavingArrayController *familyArrayController() const { return listArrayController(); }
    FamilyListPaneTableView *familyListTableView() const { return m_familyListTableView; }
    QLabel *emptyListLabel() const { return listEmptyLabel(); }
    ButtonBarButton *findDuplicatedToMergeButton() const { return m_findDuplicatedToMergeButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;
    void addObject() override { addFamily(); }
    void removeObject() override { removeFamily(); }
    void editObject() override { editFamily(false); }
    bool acceptsObject(ManagedObject *object) const override;

private:
    void applyColumns();
    void updateButtons();

    QPointer<FamilyListPaneTableView> m_familyListTableView;
    QPointer<ButtonBarButton> m_findDuplicatedToMergeButton;
    QString m_manTitle;
    QString m_womanTitle;
    quint64 m_styleObserver = 0;
};
