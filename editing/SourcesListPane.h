#pragma once
// The list of every source of the document, the sidebar's source list: label, media and note
// markers, the bold title and optionally the place; a word filter on the title (the list's help
// text stays while a filter matches nothing); adding, removing (asking first for a source that
// holds anything or is cited), labelling, and opening the chosen source in the follow-up pane.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class AquaSelectionContextualTableView;
class ArrayTableModel;
class TableColumnAutosave;
class ManagedObject;
class PreferenceSavingArrayController;
class QMenu;
class Source;

class SourcesListPane final : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit SourcesListPane(std::shared_ptr<FunctionPaneDescription> description);
    ~SourcesListPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("SourcesListPane.nib"); }
    int pathPaneBackgroundMode() const override { return 9; }
    QWidget *firstResponderAfterNibDidLoad() const override;
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;

    // Actions.
    void addSource();
    void removeSource();
    void editSource();
    void labelChanged(ManagedObject *label);
    void searchFieldChanged();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects);
    bool backspaceKeyPressed();

    // The identifiers of the shown columns, in their order.
    QStringList visibleColumnIdentifiers() const;

    PreferenceSavingArrayController *sourcesArrayController() const { return m_sourcesArrayController; }
    AquaSelectionContextualTableView *sourcesListTableView() const { return m_sourcesListTableView; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    QLineEdit *searchField() const { return m_searchField; }
    ButtonBarButton *addButton() const { return m_addButton; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QVariant attribute(const QString &key) const;
    bool hidesAddRemoveButtons() const;
    void applyColumns();
    void updateButtons();
    void storeLastSelectedObject();
    void restoreLastSelectedObject();

    PreferenceSavingArrayController *m_sourcesArrayController = nullptr; // a child of the pane
    ArrayTableModel *m_tableModel = nullptr;                             // a child of the pane
    TableColumnAutosave *m_columnAutosave = nullptr; // a child of the table's header
    QPointer<AquaSelectionContextualTableView> m_sourcesListTableView;
    QPointer<QLineEdit> m_searchField;
    QPointer<ButtonBarButton> m_addButton;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    bool m_showsPlaceColumn = false;
};
