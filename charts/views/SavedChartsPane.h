#pragma once
// The list of the document's saved charts: thumbnail, title and date, newest first, following
// inserts and removals in the document; Remove (the button, the context menu, Backspace) deletes
// the selected charts at once, closing their open editors first. Edit (the button, the context
// menu, a double click) hands the one selected chart to the document's chart editor, or brings
// its open editor to the front; a chart whose drawing does not read is not opened, with an alert,
// so that nothing empty can overwrite it.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/ui/AquaSelectionContextualTableView.h"

#include <QHash>
#include <QPointer>

class ArrayController;
class ArrayTableModel;
class AquaSelectionContextualTableView;
class ButtonBarButton;
class ManagedObject;
class QMenu;
class SavedChart;

class SavedChartsPane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    // The list's thumbnails are decoded within this size.
    static constexpr int thumbnailHeight = 64;

    explicit SavedChartsPane(std::shared_ptr<FunctionPaneDescription> description);
    ~SavedChartsPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override;
    int pathPaneBackgroundMode() const override { return 9; }
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;

    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &objects);
    void removeChart();
    // Opens the one selected chart; false when none or several are selected, its drawing does
    // not read (after the alert) or the program has no chart editor.
    bool editChart();

    ArrayController *savedChartsArrayController() const { return m_controller; }
    AquaSelectionContextualTableView *savedChartsTableView() const { return m_table; }
    ButtonBarButton *removeButton() const { return m_removeButton; }
    ButtonBarButton *editButton() const { return m_editButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QImage listThumbnail(const SavedChart &chart);
    void updateButtons();

    ArrayController *m_controller = nullptr; // a child of the pane
    ArrayTableModel *m_model = nullptr;      // a child of the pane
    QPointer<AquaSelectionContextualTableView> m_table;
    QPointer<ButtonBarButton> m_removeButton;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<QMenu> m_menu;
    // Decoded list thumbnails by chart, with the bytes they were decoded from.
    QHash<const ManagedObject *, std::pair<QByteArray, QImage>> m_thumbnails;
};
