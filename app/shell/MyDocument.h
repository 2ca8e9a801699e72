#pragma once
// The document: one family-tree store per file. It owns its object context (and through it the
// store and every record), the change-date stamping and, once shown, its main window. It reads a
// store (with index preparation and the name-cache rebuild), writes it with the program's metadata,
// announces every write with "DocumentHasBeenSaved", keeps its cached names and event dates in step
// with the name order and the date formats, and remembers its window's frame per file.
//
// A new document works on a store of its own (a WorkingStore) until its first save; from then on
// every save writes that store and copies it to the document's file in one step, so the file is
// either the old one or the new one, never half written. Until that first save, auto-save writes
// the working store, which a crash leaves for the next launch to offer.
//
// Made and owned by the application controller; main thread only.

#include "app/panes/PaneDocument.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Result.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AdressBookImportDialog;
class ChangeDateManager;
class QTimer;
class MainWindow;
class MyDocumentController;
class ObjectModel;
class BaseSheet;
class PartialGedcomExport;
class PathPaneDeferedWindowController;
class QuickAccessController;
class QPrinter;
class QWidget;
class ViewForPrinting;
class WorkingStore;

class MyDocument final : public QObject, public PaneDocument {
    Q_OBJECT
public:
    static QString documentTypeName();                 // "Arborly SQLite File"
    static QString fileExtension();                    // "arbsql"
    static QString documentHasBeenSavedNotification(); // "DocumentHasBeenSaved"
    static QString nameFormatKey();                    // "nameFormat", the setting and the metadata key
    // "WindowPositionOfFile_" followed by the file's full path.
    static QString windowPositionKeyForPath(const QString &path);
    // "WindowMaximizedOfFile_" followed by the file's full path: set while the window was maximised
    // (the frame is then the one it returns to).
    static QString windowMaximizedKeyForPath(const QString &path);
    // The window frame as the settings keep it, "{{x, y}, {width, height}}", and back (an empty
    // rectangle for text of another shape).
    static QString stringFromRect(const QRect &rect);
    static QRect rectFromString(const QString &text);

    // The document object model "MyDocument" with the model's classes, loaded once per process;
    // nullptr (logged) when the resource is missing.
    static std::shared_ptr<const ObjectModel> managedObjectModel();

    // Closes the start window, starts change-date stamping and both format observers.
    explicit MyDocument(MyDocumentController *controller);
    ~MyDocument() override;

    // A new document: a working store of its own in the working-store folder.
    Result<void> initUntitled();
    // An untitled document on a working store a previous run left behind, with its content.
    Result<void> initFromWorkingStore(std::unique_ptr<WorkingStore> store);
    // Writes the changes of a document without a file into its working store, so that a crash
    // keeps them; the document still counts as edited until it is saved to a file.
    Result<void> saveWorkingStore();
    // Reads the store at path: index preparation, the store itself, and every person's cached name
    // anew when the file was written under another name order than the current one.
    Result<void> readFromURL(const QString &path);
    // Writes the store with the metadata "DataVersion" 9 and "nameFormat", to path (the document's
    // file from now on). Posts "DocumentHasBeenSaved" after every write, also a failed one.
    Result<void> writeToURL(const QString &path);
    // Sets the metadata writeToURL writes, for the next save of the store.
    void setFileMetadata();
    // The save command: an unchanged document is written only when sender is nullptr (a save asked
    // for in code). A document without a file asks where to go; a cancel answers false.
    bool saveDocument(const QObject *sender);
    // Edited exactly when undo holds steps the last save did not (or lost steps it did), or when a
    // change was made outside undo since; a new document's own content and what opening a file
    // recomputes are no edits.
    bool isDocumentEdited() const;
    // The content so far is the document's own (a new document's standard labels, a file as it was
    // opened): not an edit to ask about. Undo does not reach before it either.
    void treatContentAsUnedited();
    // A change that undo does not hold (a GEDCOM file read into the document) makes the document
    // edited until the next save.
    void noteChangeOutsideUndo() { m_changedOutsideUndo = true; }

    // The document's file; empty for a new, never saved document.
    QString fileURL() const { return m_fileURL; }
    MyDocumentController *documentController() const { return m_controller; }
    // The bookmarks pull-down of the toolbar, made with the document.
    QuickAccessController *quickAccessController() const { return m_quickAccessController.get(); }
    ChangeDateManager *changeDateManager() const { return m_changeDateManager.get(); }

    // PaneDocument
    ObjectContext *managedObjectContext() const override { return m_context.get(); }
    QString displayName() const override;
    void newPathPaneDeferedWindowForFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &description) override;

    // Windows.
    // Builds the main window (toolbar, frame of this file or centred) and shows it.
    void makeWindowControllers();
    void showWindows();
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    // The key window when it is one of this document's windows, else the main window (nullptr
    // before it is made): where sheets open.
    QWidget *windowForSheet() const;
    const std::vector<std::unique_ptr<PathPaneDeferedWindowController>> &deferedWindows() const
    {
        return m_deferedWindows;
    }
    // Asks whether unsaved changes are saved first; false when the user cancels or the save fails.
    // Once approved (quitting has asked already), answers true without asking.
    bool canCloseDocument();
    void setCloseApproved(bool approved) { m_closeApproved = approved; }
    // The main window has closed: the document goes.
    void windowDidClose();

    // Page setup and printing (MyDocument_Printing.cpp).
    static QString printInfoChangedNotification(); // "PrintInfoChanged"
    PrintInfo printInfo() const override { return m_printInfo; }
    // Stores the page setup and posts "PrintInfoChanged" without an object.
    void setPrintInfo(const PrintInfo &printInfo) override;
    // The page setup dialog on the document's page setup; an accepted one is stored (setPrintInfo).
    void runPageLayout(QWidget *sender);
    // The key window's printing answers (a pane window or an editor of this document), else the
    // main window's; nullptr when nothing can be printed.
    ViewForPrinting *windowForPrinting() const;
    QWidget *findViewForPrinting() const;
    // Asks for a printer with the print dialog (set up from the page setup), then prints.
    void printDocument(QWidget *sender);
    // Prints the key window's view on the printer. A canvas prints itself, with its own page setup
    // (the document's when it has none) and its tiling; any other view is drawn page by page at the
    // printer's resolution, spread over pages by the window's pagination. Fails (domain "Arborly",
    // code -100) when there is no view to print, and for a view that prints its own pages (below).
    Result<void> printOperationWithSettings(QPrinter &printer) const;
    // The same for every view; a view that lays its whole content out on pages itself (a report,
    // PagePrintingView) prints them later. done is called once with the outcome; the printer is
    // kept until then.
    void printOperationWithSettings(std::shared_ptr<QPrinter> printer,
                                    std::function<void(Result<void>)> done);
    // The label editor over the document's window (MyDocument_EditLabelsSheet.cpp).
    void openEditLabelsSheet();
    // Opens the address-book import on the window; the sheet keeps itself alive while open (the
    // answer is for callers that look at it); nullptr when it could not open.
    std::shared_ptr<AdressBookImportDialog> openAdressBookImport();

    // Editor windows of saved charts and reports, made by the installed factories.
    QWidget *newChartEditorForDrawplane(std::unique_ptr<Drawplane> layer, SavedChart *savedChart) override;
    QWidget *newReportEditorForHTMLString(const QString &html, SavedReport *savedReport) override;
    void removeWindowController(QWidget *window) override;
    const std::vector<std::unique_ptr<QWidget>> &windowControllers() const { return m_windowControllers; }

    // GEDCOM export: the save panel, then the whole tree with every source. A cancel writes
    // nothing and answers success; a failed write is shown to the user and answered.
    Result<void> exportGedcomFile();
    // The partial export sheet on the document's window; it keeps itself alive while open.
    std::shared_ptr<PartialGedcomExport> openPartialGedcomExportSheet();

    // Reads a GEDCOM file into this document behind a progress window; the document then has
    // unsaved changes. A cancelled file dialog changes nothing.
    void addGedcomFile();
    // addGedcomFile, then the persons the file brought are searched among those that were there
    // before (fuzziness 0.1, persons without a match left out) and the merge sheet opens with
    // them; nullptr when the dialog was cancelled or the program has no merge sheet.
    std::shared_ptr<BaseSheet> mergeGedcomFile();

    // Every person's cached full name in the current name order; no change dates, no undo steps,
    // unchanged names not written.
    void updateNameCache();
    // Every event's date read again with the current formats; the same bookkeeping rules.
    void updateDateCache();
    // A change of the date formats re-dates the events once the changes pause for the delay
    // (250 ms), so a burst of edits re-dates once; a save re-dates a pending change first.
    void setDateCacheUpdateDelay(int milliseconds);
    bool hasPendingDateCacheUpdate() const;
    // Runs a pending re-dating now; nothing when none is pending.
    void updatePendingDateCache();
    // How many re-datings the format changes caused so far.
    int dateCacheUpdateCount() const { return m_dateCacheUpdateCount; }

Q_SIGNALS:
    void fileURLChanged(const QString &path);

private:
    void registerNameFormatChangedObserver();
    void unregisterNameFormatChangedObserver();
    void registerDateFormatChangedObserver();
    void unregisterDateFormatChangedObserver();
    Result<void> openContext(const QString &storePath);
    Result<void> copyWorkingStoreTo(const QString &path) const;
    void windowControllerDidLoadNib();
    // The main window's title: the document's name, marked while it has unsaved changes.
    void updateWindowTitle();

    MyDocumentController *m_controller;
    std::unique_ptr<ObjectContext> m_context;
    std::unique_ptr<QuickAccessController> m_quickAccessController;
    std::unique_ptr<ChangeDateManager> m_changeDateManager;
    QString m_fileURL;
    QString m_workingStorePath; // differs from m_fileURL only for a document begun as a new one
    std::unique_ptr<WorkingStore> m_workingStore; // held while the document lives
    bool m_workingStoreHoldsWork = false;         // written by saveWorkingStore or left by a crash
    quint64 m_nameFormatObserver = 0;
    // Moves the main window off the corner of any other shown document window.
    void cascadeFromOtherWindows();
    bool m_contentUnedited = false; // see treatContentAsUnedited
    bool m_changedOutsideUndo = false;
    int m_undoCountAtSave = 0; // the undo manager's count at the last save or at the start
    void noteSaved();
    bool m_closeApproved = false;
    ScopedObserver m_dateFormatObserver;
    std::unique_ptr<QTimer> m_dateCacheTimer;
    int m_dateCacheUpdateCount = 0;
    std::vector<std::unique_ptr<PathPaneDeferedWindowController>> m_deferedWindows;
    std::vector<std::unique_ptr<QWidget>> m_windowControllers; // editor windows
    PrintInfo m_printInfo;
    // Shows the made editor window and keeps it; nullptr for none.
    QWidget *addWindowController(std::unique_ptr<QWidget> window);
    // Declared last: the window and its panes go before the context they show.
    std::unique_ptr<MainWindow> m_mainWindow;
};
