#pragma once
// The application controller: owns the open documents and the start window, writes the default
// settings, runs auto-save, keeps the program's temporary files and decides how every file opens.
// One per process, made after the QApplication and alive until it ends; main thread only.
//
// Start: the constructor creates the list of temporary files, writes the settings defaults and
// starts auto-save, in that order (auto-save reads settings the defaults may have just written).
// launch() opens the files given on the command line and then runs the launch sequence; quitting
// runs applicationWillTerminate (closing the history store before the temporary folder goes).
//
// Alerts and file choosers are functions the controller calls, so tests answer them without a
// modal loop; the defaults show a QMessageBox or a QFileDialog.

#include "platform/foundation/Result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class GedcomImporterWarningSheet;
class QUrl;
class MyDocument;
class QApplication;
class QMessageBox;
class QPrinter;
class QTimer;
class QWidget;
class StartupWindowController;
class VexPreferenceWindowController;
class VXAutoUpdate;

class MyDocumentController final : public QObject {
    Q_OBJECT
public:
    // An alert built from a message key and an informative key; detail, when set, is shown under the
    // informative text (an error message that came from elsewhere).
    struct AlertRequest {
        QString messageKey;
        QString informativeKey;
        QStringList buttonKeys;
        QString detail;
        // Fill the message's "%@" places in order (a document's name).
        QStringList messageArguments;
    };
    // Answers the index of the button the user chose (0 the first).
    using AlertHandler = std::function<int(const AlertRequest &request)>;

    // AddGedcom offers every GEDCOM type into the open document; MergeGedcom leaves out "uged16".
    enum class FileDialogKind {
        OpenDocument,
        ImportGedcom,
        SaveDocument,
        SaveImportedGedcom,
        AddGedcom,
        MergeGedcom
    };
    struct FileRequest {
        FileDialogKind kind;
        QString suggestedPath; // for the save kinds
        QString explanation;   // a line under the dialog's controls, already localised; may be empty
    };
    // Answers the chosen path; empty when the user cancelled.
    using FileChooser = std::function<QString(const FileRequest &request)>;

    static constexpr int currentDataVersion = 9;
    static QString metadataVersionKey(); // "DataVersion"
    static QString recentDocumentsKey(); // the settings key of the recent-documents list
    static constexpr int maximumRecentDocuments = 10;

    explicit MyDocumentController(QObject *parent = nullptr);
    ~MyDocumentController() override;

    // Opens every path of the command line (nonexistent ones are logged), then runs
    // applicationDidFinishLaunching.
    void launch(const QStringList &paths);
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // The start window takes the role of an empty document at launch.
    static bool applicationShouldOpenUntitledFile(QApplication *) { return false; }

    // Documents.
    QList<MyDocument *> documents() const;
    // A new empty document with the three standard labels, not yet shown; nullptr with the error
    // filled when its working store cannot be made.
    MyDocument *makeUntitledDocument(QString *error = nullptr);
    // makeUntitledDocument, then its window.
    MyDocument *newDocument();
    // The road every open takes: the decision of applicationOpenFile first, then the standard open
    // of a current store. Answers the opened document, or nullptr (also when the decision handled
    // the file itself: then error stays empty).
    MyDocument *openDocumentWithContentsOfURL(const QString &path, bool display, QString *error = nullptr);
    // The open dialog; the chosen file takes the open road.
    void openDocument();
    // Quit: every document with unsaved changes asks first; a cancel keeps the program running.
    // Every main window of a saved document then keeps its frame, as closing it would. Answers
    // whether the program quits.
    bool terminate();
    // Closes and releases the document (asking nothing: callers ask about unsaved changes first).
    void removeDocument(MyDocument *document);
    // The open document whose file is path; nullptr when none is.
    MyDocument *documentForPath(const QString &path) const;
    QStringList recentDocumentURLs() const;
    void noteNewRecentDocumentURL(const QString &path);

    StartupWindowController *startupWindowController() const { return m_startupWindowController.get(); }
    VexPreferenceWindowController *preferenceWindowController() const
    {
        return m_preferenceWindowController.get();
    }
    // Shows the preference window.
    void openPreferences();
    // Adds the preference panes in their fixed order; a pane whose interface the program does not
    // have yet is left out.
    void addPreferencePanes();

    // Help actions.
    void sendFeedback();
    // Opens "Arborly Quick Start Guide.pdf" from the resources (installed, source, or made by the
    // build) with the desktop's program for PDF files; where the desktop names none, or cannot open
    // it, the guide shows in a window of the program's own with the file's place above it. An alert
    // when the file is nowhere.
    void openQuickstartGuide();
    // The window of the guide when the program shows it itself; nullptr otherwise.
    QWidget *quickStartGuideWindow() const { return m_guideWindow; }
    // Whether the desktop names a program for PDF files (by default: xdg-mime's answer).
    using PdfViewerCheck = std::function<bool()>;
    void setPdfViewerCheck(PdfViewerCheck check);
    // The guide's file; empty when it is missing.
    static QString quickStartGuidePath();

    // ---- Default settings (MyDocumentController_UserDefaults.cpp) ----
    void setStandardUserDefaults();
    // Writes each colour setting when absent, or every one when force is set.
    void setStandardUserDefaultColors(bool force);

    // ---- Auto-save (MyDocumentController_AutoSave.cpp) ----
    void initAutoSave();
    void updateAutoSave();
    void autoSaveTimerFired();
    void terminateAutoSave();
    // nullptr while auto-save is off.
    const QTimer *autoSaveTimer() const { return m_autoSaveTimer.get(); }

    // ---- Temporary files (MyDocumentController_TemporaryFiles.cpp) ----
    // Writes the data into a new file "Temp<n>.<suffix>" of the program's "Temp" folder, created
    // exclusively under a name no other file has. Fails for a suffix holding "/" or when the folder
    // or file cannot be written (a file that was created is then removed).
    Result<QString> createTemporaryFileForData(const QByteArray &data, const QString &suffix);
    void addPathToTemporaryFiles(const QString &path);
    // Removes the "Temp" folder with everything in it; a missing folder is no error.
    void purgeTemporaryFiles();
    const QStringList &temporaryFilePaths() const { return m_temporaryFilePaths; }
    // At launch: the working stores that an earlier run left (it crashed or was killed with new
    // documents open) are offered in one alert: opened as untitled documents, kept for the next
    // launch, or discarded. Nothing is deleted unless the user says so.
    void offerAbandonedWorkingStores();

    // ---- The open road (MyDocumentController_Open.cpp) ----
    // True when the request was handled here (a GEDCOM hand-off, a refusal, a refused or failed
    // conversion, a converted document opened); false when the standard open should run (a current
    // store) or cannot (missing file, unreadable metadata).
    bool applicationOpenFile(QApplication *application, const QString &path);
    // Asks where the new document goes, imports the file into it behind the progress window, saves
    // it and opens it. A cancel shows the start window again when no document is open.
    void importGedcomFileAtPath(const QString &path);
    // The import dialog, then importGedcomFileAtPath.
    void importGedcomFile();

    // ---- Update hook (MyDocumentController_AutoUpdate.cpp) ----
    // The silent check of the update client, started from the event loop once the launch has
    // shown its first window.
    void startAutoUpdate();
    // The "Check for Updates…" command: a check with dialogs.
    void checkForUpdates();
    // The update client's request before it installs: closes every document, each asking about its
    // unsaved changes; the install goes on only when all closed.
    void prepareForUpdateInstallAsync();
    void documentControllerDidCloseAll(bool didCloseAll);
    VXAutoUpdate *autoUpdate() const { return m_autoUpdate.get(); }
    // Makes the update client with this controller as its client.
    void initAutoUpdate();
    // The update client's own preference pane, after the program's panes.
    void addAutoUpdatePreferencePane();

    // Seams for tests.
    void setAlertHandler(AlertHandler handler);
    int runAlert(const AlertRequest &request);
    // The box the default alert handler shows: every text plain, the detail (outside text) never
    // in QMessageBox's informative text, which would read it as markup.
    static std::unique_ptr<QMessageBox> messageBoxForAlert(const AlertRequest &request);
    void setFileChooser(FileChooser chooser);
    QString chooseFile(const FileRequest &request);
    // The page setup dialog and the print dialog, each on the printer it edits; true when the user
    // accepted. By default Qt's QPageSetupDialog and QPrintDialog; an empty function restores them.
    using PrinterDialogRunner = std::function<bool(QPrinter &printer, QWidget *parent)>;
    void setPageLayoutRunner(PrinterDialogRunner runner);
    bool runPageLayoutDialog(QPrinter &printer, QWidget *parent) const;
    void setPrintPanelRunner(PrinterDialogRunner runner);
    bool runPrintPanel(QPrinter &printer, QWidget *parent) const;
    // What opens files and addresses with the desktop's programs (QDesktopServices by default).
    using UrlOpener = std::function<bool(const QUrl &url)>;
    void setUrlOpener(UrlOpener opener);
    // Shows the report of an import (the no-data alert or the warnings sheet) on its window and
    // answers whether it showed anything; by default GedcomImporterWarningSheet::openSheetIfNeccessary.
    using ImportWarningsPresenter =
        std::function<bool(const std::shared_ptr<GedcomImporterWarningSheet> &sheet)>;
    void setImportWarningsPresenter(ImportWarningsPresenter presenter);
    // Presents the report; then runs once it has ended, or at once when nothing was shown.
    void presentImportWarnings(const std::shared_ptr<GedcomImporterWarningSheet> &sheet,
                               std::function<void()> then = {});
    // The file types the standard dialog of a kind offers, as a name filter.
    static QString nameFilterForKind(FileDialogKind kind);
    // The pause between moving the old file to the Trash and moving the converted file in (2 s).
    void setConversionSettleDelay(int milliseconds) { m_conversionSettleDelayMs = milliseconds; }
    // The folder the history store lives in (empty: the program's application-support folder).
    void setHistoryDatabaseFolder(const QString &folder) { m_historyDatabaseFolder = folder; }

Q_SIGNALS:
    void documentAdded(MyDocument *document);
    void documentRemoved(MyDocument *document);

private:
    MyDocument *addDocument(std::unique_ptr<MyDocument> document, bool display);
    // The open documents, each cleared when it goes while a caller walks the list.
    QList<QPointer<MyDocument>> guardedDocuments() const;
    bool convertDatabase(const QString &path, int version);
    void showStartWindowIfNoDocument();

    std::vector<std::unique_ptr<MyDocument>> m_documents;
    std::unique_ptr<StartupWindowController> m_startupWindowController;
    std::unique_ptr<VexPreferenceWindowController> m_preferenceWindowController;
    std::unique_ptr<VXAutoUpdate> m_autoUpdate;
    QStringList m_temporaryFilePaths;
    std::unique_ptr<QTimer> m_autoSaveTimer;
    std::vector<quint64> m_autoSaveObservers;
    AlertHandler m_alertHandler;
    PrinterDialogRunner m_pageLayoutRunner;
    PrinterDialogRunner m_printPanelRunner;
    FileChooser m_fileChooser;
    ImportWarningsPresenter m_importWarningsPresenter;
    UrlOpener m_urlOpener;
    PdfViewerCheck m_pdfViewerCheck;
    QPointer<QWidget> m_guideWindow; // deletes itself when closed
    int m_conversionSettleDelayMs = 2000;
    QString m_historyDatabaseFolder;
};
