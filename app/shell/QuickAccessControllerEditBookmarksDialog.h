#pragma once
// The bookmarks sheet of one kind ("Person", "Family" or "BaseMedia"): all objects that are not
// bookmarked on the left, the bookmarked ones on the right. Adding (double-click on the left, or the
// arrow button) bookmarks the selected objects, removing takes the bookmark away; an object moves to
// the other list as its flag changes.

#include "app/ui/BaseSheet.h"

class ArrayTableModel;
class ObjectContext;
class PreferenceSavingArrayController;
class AquaSelectionTableView;
class QTableView;

class QuickAccessControllerEditBookmarksDialog final : public BaseSheet {
    Q_OBJECT
public:
    QuickAccessControllerEditBookmarksDialog(ObjectContext *context, const QString &entityName);
    ~QuickAccessControllerEditBookmarksDialog() override;

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {500, 400}; }
    void nibDidLoad() override;

    void add();
    void remove();

    const QString &entityName() const { return m_entityName; }
    PreferenceSavingArrayController *availableController() const { return m_availableController; }
    PreferenceSavingArrayController *bookmarkedController() const { return m_bookmarkedController; }
    AquaSelectionTableView *availableTableView() const { return m_availableTableView; }
    AquaSelectionTableView *bookmarkedTableView() const { return m_bookmarkedTableView; }

private:
    void prepare(PreferenceSavingArrayController *controller, QTableView *table, const QString &predicate);
    void setBookmarkedOfSelection(PreferenceSavingArrayController *controller, bool bookmarked);

    ObjectContext *m_context; // not owned: the document's
    QString m_entityName;
    PreferenceSavingArrayController *m_availableController = nullptr;
    PreferenceSavingArrayController *m_bookmarkedController = nullptr;
    AquaSelectionTableView *m_availableTableView = nullptr;
    AquaSelectionTableView *m_bookmarkedTableView = nullptr;
};
