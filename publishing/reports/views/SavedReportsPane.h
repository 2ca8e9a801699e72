#pragma once
// The sidebar's list of the document's saved reports: open one in the report editor (double-click,
// the edit button, the context menu) or remove the selected ones once the user has agreed.

#include "app/panes/BaseFunctionPaneController.h"

#include "app/panes/ButtonBarButton.h"

#include <QLabel>
#include <QPointer>
#include <QTableView>

class ArrayController;
class ArrayTableModel;
class QMenu;
class SavedReport;

class SavedReportsPane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit SavedReportsPane(std::shared_ptr<FunctionPaneDescription> description);
    ~SavedReportsPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("SavedReportsPane.nib"); }
    int pathPaneBackgroundMode() const override { return 9; }
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    QWidget *firstResponderAfterNibDidLoad() const override;

    // A menu with remove and edit for a selection; nullptr for none (the caller owns the menu).
    QMenu *menuForSelectedObjects(const QList<SavedReport *> &selected);
    // Asks, then removes the selected reports.
    void removeReport();
    // Opens the one selected report in its editor (the open one when it has one).
    void editReport();

    QList<SavedReport *> selectedReports() const;
    QTableView *savedReportsTableView() const { return m_table; }
    ArrayController *savedReportsArrayController() const { return m_arrayController; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }
    QLabel *emptyListLabel() const { return m_emptyLabel; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void updateButtons();

    ArrayController *m_arrayController = nullptr; // a child of the pane
    ArrayTableModel *m_tableModel = nullptr;      // a child of the pane
    QPointer<QTableView> m_table;
    QPointer<QLabel> m_emptyLabel;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
};
