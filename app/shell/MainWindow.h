#pragma once
// The main window of a document: the split of sidebar and path of panes, the toolbar whose items add
// a person, family or source (opening the new record's editor), open the preferences or print the
// shown pane, and the window background the user chose ("mainWindowToolbarBackground": 0 the
// standard one, 1 wood). Closing the window of a saved document stores its frame under
// "WindowPositionOfFile_<path>". Made and owned by its document.

#include "app/panes/PathPaneContainerWindow.h"

#include <QAction>
#include <QBrush>
#include <QStringList>

#include <functional>
#include <memory>

class MainWindowSplitView;
class MyDocument;
class PathPaneContainerController;
class QToolBar;
class TopLevelPaneListController;

// The print item: only the path container's report of a printable pane enables it.
class MainWindowPrintToolbarItem final : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;
    void setReallyEnabled(bool enabled);
    bool reallyEnabled() const { return m_enabled; }

private:
    bool m_enabled = false;
};

class MainWindow final : public PathPaneContainerWindow {
    Q_OBJECT
public:
    static QString toolbarIdentifier(); // "MainWindowToolbar"
    static QString flexibleSpaceIdentifier();
    static QString spaceIdentifier();
    static QString separatorIdentifier();
    // The settings key of the toolbar's item list, shared by every document window.
    static QString toolbarConfigurationKey();

    explicit MainWindow(MyDocument *document);
    ~MainWindow() override;

    MyDocument *document() const { return m_document; }
    MainWindowSplitView *splitView() const { return m_splitView; }
    PathPaneContainerController *pathPaneContainerController() const
    {
        return m_pathPaneContainerController.get();
    }
    TopLevelPaneListController *topLevelPaneListController() const
    {
        return m_topLevelPaneListController.get();
    }

    // Builds the toolbar from the stored item list (the default list when none is stored).
    void showToolbar();
    QToolBar *toolbar() const { return m_toolbar; }
    MainWindowPrintToolbarItem *printToolbarItem() const { return m_printToolbarItem; }

    static QBrush woodColor();
    void updateBackgroundColor();

    // ---- Toolbar (MainWindow_Toolbar.cpp) ----
    static QStringList toolbarDefaultItemIdentifiers();
    static QStringList toolbarAllowedItemIdentifiers();
    // The item list in use, and a new one (stored, and every main window rebuilt from it).
    static QStringList toolbarItemIdentifiers();
    static void setToolbarItemIdentifiers(const QStringList &identifiers);
    // A new item for a known identifier (the window its target); nullptr for any other.
    QAction *toolbarItemForItemIdentifier(const QString &identifier);
    // The label editor lives in a feature of its own: its item ("EditLabels") exists once the
    // feature registered here; an empty function takes the item away again. The bookmarks item
    // ("QuickAccessMenu") shows the document's own pull-down button.
    using EditLabelsHandler = std::function<void(MainWindow *window)>;
    static void setEditLabelsHandler(EditLabelsHandler handler);
    // The customisation dialog over the window, shown (it deletes itself when closed).
    class ToolbarCustomisationDialog *customizeToolbar();
    void addPerson();
    void addFamily();
    void addSource();
    void editLabels();
    void preferences();
    void print();
    // The find command: the sidebar's search item in front, its path cut back to the search pane.
    void showSearchPane();
    // The sheet that gives coordinates to the events with a place but none.
    void findMissingCoordinates();
    void setPrintingEnabled(bool enabled) override;

    // Keeps the frame under "WindowPositionOfFile_<path>" for a saved document; nothing otherwise.
    void storeFrame();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // ---- Edit menu (MainWindow_EditMenu.cpp) ----
    void buildEditMenu();
    void undoOrRedo(bool redo);
    class UndoManager *documentUndoManager() const;
    void rebuildToolbar();
    // The customisation menu: one checkable entry per allowed item, then the customisation dialog.
    void showToolbarCustomisationMenu(const QPoint &position);
    void openEditorOf(class BaseObject *object);

    MyDocument *m_document;
    MainWindowSplitView *m_splitView = nullptr;
    QToolBar *m_toolbar = nullptr;
    MainWindowPrintToolbarItem *m_printToolbarItem = nullptr; // owned by the window
    QAction *m_printMenuItem = nullptr;
    bool m_printingEnabled = false;
    quint64 m_backgroundObserver = 0;
    quint64 m_toolbarObserver = 0;
    // Both go before the window's widgets, which they live in; the sidebar goes first.
    std::unique_ptr<PathPaneContainerController> m_pathPaneContainerController;
    std::unique_ptr<TopLevelPaneListController> m_topLevelPaneListController;
};
