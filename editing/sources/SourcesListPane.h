#pragma once
// The list of every source of the document, the sidebar's source list: label, media and note
// markers, the bold title and optionally the place; a word filter on the title (the list's help
// text stays while a filter matches nothing); adding, removing (asking first for a source that
// holds anything or is cited), labelling, and opening the chosen source in the follow-up pane.

#include "editing/ObjectListPane.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class AquaSelectionContextualTableView;
class ManagedObject;
class PreferenceSavingArrayController;
class QMenu;
class Source;

class SourcesListPane final : public ObjectListPane {
    Q_OBJECT
public:
    explicit SourcesListPane(std::shared_ptr<FunctionPaneDescription> description);
    ~SourcesListPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("SourcesListPane.nib"); }
    int pathPaneBackgroundMode() const override { return 9; }
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;

    // Actions.
    void addSource();
    void removeSource();
    void editSource();
    void labelChanged(ManagedObject *label);
    void searchFieldChanged() override;
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selectedObjects);

    // The identifiers of the shown columns, in their order.
    QStringList visibleColumnIdentifiers() const;

    PreferenceSavingArrayController *sourcesArrayController() const { return listArrayController(); }
    AquaSelectionContextualTableView *sourcesListTableView() const { return m_sourcesListTableView; }

protected:
    QWidget *buildInterface(const QString &nibName) override;
    void addObject() override { addSource(); }
    void removeObject() override { removeSource(); }
    void editObject() override { editSource(); }
    bool acceptsObject(ManagedObject *object) const override;

private:
    void applyColumns();
    void updateButtons();

    QPointer<AquaSelectionContextualTableView> m_sourcesListTableView;
    bool m_showsPlaceColumn = false;
};
