/*
 * Keeps the program's open documents and carries out the commands around them, from start-up to
 * quitting. A document is made and filled first, then handed to addDocument, which stores it in
 * m_documents and builds its window; removeDocument takes it out again and destroys it. The start
 * window is the counterpart of that list: it opens when the list is empty, and the constructor of
 * a document closes it. File dialogs, alerts and printer dialogs run through replaceable callbacks
 * with built-in defaults. launch opens the given files first and then runs the rest of the
 * start-up.
 */
#include "app/shell/MyDocumentController.h"

#include "app/preferences/PreferencePaneColors.h"
#include "app/preferences/StandardPreferencePanes.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "app/shell/ShellRegistry.h"
#include "app/shell/StartupWindowController.h"
#include "app/ui/FileDialogSidebar.h"
#include "app/ui/ListKeyNavigation.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "auxiliary/VXAutoUpdate.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "gedcom/views/GedcomImporterWarningSheet.h"
#include "model/ContextOperations.h"
#include "model/HistoryDatabase.h"
#include "model/ModelValueTransformers.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The desktop's answer for the program that opens PDF files; none when it names none (a handler
// missing, or xdg-mime itself), when the desktop would open the file nowhere and say nothing.
bool desktopHasPdfViewer()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    // waitForFinished blocks for up to three seconds and is false both on a timeout and when the
    // program could not be started. The output is checked as well, since a successful run can
    // still name no handler.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

// Answers with the button's place in request.buttonKeys, counted from 0, as messageBoxForAlert
// stored it on the button, or -1 when no button was clicked. The stored index is needed because
// the platform may arrange the buttons in another order.
int showMessageBox(const MyDocumentController::AlertRequest &request)
{
    std::unique_ptr<QMessageBox> box = MyDocumentController::messageBoxForAlert(request);
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    return clicked ? clicked->property("alertButtonIndex").toInt() : -1;
}

// The explanation goes below the dialog's own controls, which only the dialog of Qt's own has.
QString showSaveDialogWithExplanation(const MyDocumentController::FileRequest &request, const QString &filter)
{
    QFileDialog dialog(nullptr, QString(), request.suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix(QStringLiteral("arbsql"));
    dialog.selectFile(request.suggestedPath);
    auto *explanation = new QLabel(request.explanation, &dialog);
    explanation->setObjectName(QStringLiteral("savePanelExplanation"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setFixedWidth(360);
    // Font and width are set before the height, because heightForWidth measures the text with the
    // label's font at that width.
    QFont small = explanation->font();
    small.setPointSize(10);
    explanation->setFont(small);
    // Every line of it: the dialog's layout would give the row one line's height.
    explanation->setMinimumHeight(explanation->heightForWidth(360));
    // The label gets a new row below the last one and spans all columns. With a layout of another
    // kind the cast gives nullptr and the row is left out.
    if (auto *layout = qobject_cast<QGridLayout *>(dialog.layout()))
        layout->addWidget(explanation, layout->rowCount(), 0, 1, layout->columnCount(), Qt::AlignHCenter);
    fitFileDialogSidebar(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// As QFileDialog's own static functions, with the side bar fitted where Qt's dialog is the one shown.
QString runFileDialog(QFileDialog::AcceptMode mode, const QString &path, const QString &filter)
{
    QFileDialog dialog(nullptr, QString(), path, filter);
    dialog.setAcceptMode(mode);
    // ExistingFile keeps a name that does not exist from being accepted for opening; AnyFile lets
    // the user type a new one for saving.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave && !path.isEmpty())
        dialog.selectFile(path);
    fitFileDialogSidebar(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString showFileDialog(const MyDocumentController::FileRequest &request)
{
    const QString filter = MyDocumentController::nameFilterForKind(request.kind);
    switch (request.kind) {
    case MyDocumentController::FileDialogKind::OpenDocument:
    case MyDocumentController::FileDialogKind::ImportGedcom:
    case MyDocumentController::FileDialogKind::AddGedcom:
    case MyDocumentController::FileDialogKind::MergeGedcom:
        return runFileDialog(QFileDialog::AcceptOpen, QString(), filter);
    case MyDocumentController::FileDialogKind::SaveDocument:
    case MyDocumentController::FileDialogKind::SaveImportedGedcom:
        // An explanation forces Qt's own dialog. Without one, runFileDialog leaves the choice to
        // Qt, which may show the desktop's dialog.
        if (!request.explanation.isEmpty())
            return showSaveDialogWithExplanation(request, filter);
        return runFileDialog(QFileDialog::AcceptSave, request.suggestedPath, filter);
    }
    // Reached just for a value outside the enumeration; callers take the empty path for a
    // cancelled dialog.
    return {};
}

} // namespace

QString MyDocumentController::nameFilterForKind(FileDialogKind kind)
{
    const QString documents =
        QStringLiteral("%1 (*.arbsql)").arg(localizedString(QStringLiteral("_MyDocument_FileTypeName")));
    const QString gedcomName = localizedString(QStringLiteral("_MyDocument_GedcomFileTypeName"));
    const QString gedcom = QStringLiteral("%1 (*.ged *.uged *.uged16 *.GED)").arg(gedcomName);
    switch (kind) {
    case FileDialogKind::OpenDocument:
        // Two semicolons separate filters in Qt. The first one, here the program's own documents,
        // is selected when the dialog opens.
        return documents + QStringLiteral(";;") + gedcom;
    case FileDialogKind::ImportGedcom:
    case FileDialogKind::AddGedcom:
        return gedcom;
    case FileDialogKind::MergeGedcom:
        return QStringLiteral("%1 (*.ged *.uged *.GED)").arg(gedcomName);
    case FileDialogKind::SaveDocument:
    case FileDialogKind::SaveImportedGedcom:
        return documents;
    }
    return {};
}

QString MyDocumentController::metadataVersionKey()
{
    return QStringLiteral("DataVersion");
}

QString MyDocumentController::recentDocumentsKey()
{
    return QStringLiteral("RecentDocumentPaths");
}

MyDocumentController::MyDocumentController(QObject *parent)
    : QObject(parent), m_startupWindowController(std::make_unique<StartupWindowController>(this)),
      m_preferenceWindowController(std::make_unique<VexPreferenceWindowController>()),
      m_alertHandler(showMessageBox), m_fileChooser(showFileDialog), m_urlOpener(&QDesktopServices::openUrl),
      m_pdfViewerCheck(&desktopHasPdfViewer)
{
    m_temporaryFilePaths.clear();
    setStandardUserDefaults();
    ListKeyNavigation::install();
    // The handler captures nothing, so it does not depend on the life of this controller; it
    // reaches the label editor through the window's document.
    MainWindow::setEditLabelsHandler([](MainWindow *window) {
        if (window->document())
            window->document()->openEditLabelsSheet();
    });
    initAutoSave();
    initAutoUpdate();
    // Closing the last window must not end the program, because the start window then takes its
    // place; quitting goes through terminate. The cast gives nullptr under an application object
    // without a GUI, and the step is skipped.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        application->setQuitOnLastWindowClosed(false);
}

MyDocumentController::~MyDocumentController()
{
    // Auto-save stops before the documents go. The documents are destroyed here and not with the
    // other members, since they hold a plain pointer to this controller, which is still whole at
    // this point. The reset handler is emptied because addPreferencePanes gave it a lambda that
    // captures this.
    terminateAutoSave();
    delete m_guideWindow;
    m_documents.clear();
    ProgressWindowAdapter::removeHistoryDatabasePresenter();
    PreferencePaneColors::setResetHandler({});
}

void MyDocumentController::launch(const QStringList &paths)
{
    // Passing error keeps a bad path from raising the open-failed alert during start-up: the
    // message goes to the log and the next path is tried. A nullptr with an empty error is no
    // failure, so nothing is logged for it.
    for (const QString &path : paths) {
        QString error;
        if (!openDocumentWithContentsOfURL(QFileInfo(path).absoluteFilePath(), true, &error) &&
            !error.isEmpty())
            qWarning().noquote() << error;
    }
    applicationDidFinishLaunching();
}

void MyDocumentController::applicationDidFinishLaunching()
{
    registerModelValueTransformers();
    // Runs before the test for an empty list, so that a document recovered here keeps the start
    // window from opening.
    offerAbandonedWorkingStores();
    if (m_documents.empty())
        m_startupWindowController->open(this);
    addPreferencePanes();
    ProgressWindowAdapter::installHistoryDatabasePresenter();
    HistoryDatabase::initializeHistoryDatabase({m_historyDatabaseFolder, std::nullopt});
    startAutoUpdate();
}

void MyDocumentController::applicationWillTerminate()
{
    HistoryDatabase::closeHistoryDatabase();
    purgeTemporaryFiles();
}

void MyDocumentController::addPreferencePanes()
{
    PreferencePaneColors::setResetHandler([this] { setStandardUserDefaultColors(true); });
    addProgramPreferencePanes(*m_preferenceWindowController);
    for (const ShellRegistry::PreferencePanesAdder &add : ShellRegistry::preferencePanes())
        add(*m_preferenceWindowController);
    addAutoUpdatePreferencePane();
}

void MyDocumentController::openPreferences()
{
    m_preferenceWindowController->open();
}

// A QPointer turns null when its document is destroyed, so a loop that runs dialogs can walk this
// copy while documents go. The plain pointers of documents() suit loops that do not let that
// happen.
QList<QPointer<MyDocument>> MyDocumentController::guardedDocuments() const
{
    QList<QPointer<MyDocument>> list;
    for (const std::unique_ptr<MyDocument> &document : m_documents)
        list.append(document.get());
    return list;
}

QList<MyDocument *> MyDocumentController::documents() const
{
    QList<MyDocument *> list;
    for (const std::unique_ptr<MyDocument> &document : m_documents)
        list.append(document.get());
    return list;
}

MyDocument *MyDocumentController::addDocument(std::unique_ptr<MyDocument> document, bool display)
{
    MyDocument *added = document.get();
    m_documents.push_back(std::move(document));
    // The document is already in m_documents when its window is built, so code that runs meanwhile
    // finds it through documents() or documentForPath. The pointer was taken before the move
    // emptied the parameter.
    added->makeWindowControllers();
    if (display)
        added->showWindows();
    Q_EMIT documentAdded(added);
    return added;
}

MyDocument *MyDocumentController::makeUntitledDocument(QString *error)
{
    auto document = std::make_unique<MyDocument>(this);
    if (const Result<void> made = document->initUntitled(); !made) {
        if (error)
            *error = made.error();
        return nullptr;
    }
    // The labels go in first and are then declared unedited. The other way round they would count
    // as the user's change, and an untouched new document would be reported as edited.
    ContextOperations::addStandardLabels(*document->managedObjectContext());
    document->treatContentAsUnedited();
    return addDocument(std::move(document), false);
}

MyDocument *MyDocumentController::newDocument()
{
    QString error;
    MyDocument *document = makeUntitledDocument(&error);
    if (document)
        document->showWindows();
    if (!document) {
        runAlert({QStringLiteral("_MyDocument_NewDocumentFailedMessageText"),
                  QStringLiteral("_MyDocument_NewDocumentFailedInformativeText"),
                  {QStringLiteral("_Common_OKButton")},
                  error});
        // The constructor of the failed document has closed the start window, so it is opened
        // again if no other document is there.
        showStartWindowIfNoDocument();
    }
    return document;
}

MyDocument *MyDocumentController::documentForPath(const QString &path) const
{
    // Both sides are made absolute: with /home/t as the working directory, "a.arbsql" finds the
    // document opened as "/home/t/a.arbsql". Untitled documents have an empty path and are passed
    // over.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const std::unique_ptr<MyDocument> &document : m_documents) {
        if (!document->fileURL().isEmpty() && QFileInfo(document->fileURL()).absoluteFilePath() == absolute)
            return document.get();
    }
    return nullptr;
}

MyDocument *MyDocumentController::openDocumentWithContentsOfURL(const QString &path, bool display,
                                                                QString *error)
{
    if (error)
        error->clear();
    // A second request for an open file gets the existing document, instead of a second context on
    // the same store.
    if (MyDocument *open = documentForPath(path)) {
        if (display)
            open->showWindows();
        return open;
    }
    // True means that the file was dealt with there and no document is made here. Callers can tell
    // this from a failure by the error, which was cleared above and stays empty.
    if (applicationOpenFile(nullptr, path))
        return nullptr;
    auto document = std::make_unique<MyDocument>(this);
    // Reading a missing path would create an empty store there.
    const Result<void> read =
        QFileInfo::exists(path)
            ? document->readFromURL(path)
            : Result<void>(Error{QStringLiteral("The file “%1” does not exist.").arg(path)});
    if (!read) {
        const QString message = read.error();
        // The message goes either to the caller or to the user, not to both. A caller that passes
        // error has to report it itself.
        if (error)
            *error = message;
        else
            runAlert({QStringLiteral("_MyDocument_OpenFailedMessageText"),
                      QStringLiteral("_MyDocument_OpenFailedInformativeText"),
                      {QStringLiteral("_Common_OKButton")},
                      message});
        // The failed document was not added to m_documents, so the list can be empty here although
        // its constructor closed the start window. It is destroyed before that window comes back.
        document.reset();
        showStartWindowIfNoDocument();
        return nullptr;
    }
    noteNewRecentDocumentURL(document->fileURL());
    return addDocument(std::move(document), display);
}

void MyDocumentController::openDocument()
{
    // An empty path means that the user cancelled, and nothing happens.
    const QString path = chooseFile({FileDialogKind::OpenDocument, {}});
    if (!path.isEmpty())
        openDocumentWithContentsOfURL(path, true);
}

void MyDocumentController::importGedcomFile()
{
    const QString path = chooseFile({FileDialogKind::ImportGedcom, {}});
    if (!path.isEmpty())
        importGedcomFileAtPath(path);
}

bool MyDocumentController::terminate()
{
    // A question about one document runs its own event loop, in which another may go. Quitting
    // closes every window, and each closing window would ask again: an answer holds for the quit.
    for (const QPointer<MyDocument> &document : guardedDocuments()) {
        // One refusal stops the quit and withdraws the approvals given so far. If A was approved
        // and B is cancelled, A asks again the next time it is closed.
        if (document && !document->canCloseDocument()) {
            for (MyDocument *asked : documents())
                asked->setCloseApproved(false);
            return false;
        }
        // Tested anew, because the document may have been destroyed while its question was open.
        if (document)
            document->setCloseApproved(true);
    }
    // This list is taken after the questions, so it holds just the documents still there. Frames
    // are stored while the windows exist, before the event loop is told to end.
    for (MyDocument *document : documents()) {
        if (MainWindow *window = document->mainWindow())
            window->storeFrame();
    }
    QCoreApplication::quit();
    return true;
}

void MyDocumentController::removeDocument(MyDocument *document)
{
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it->get() != document)
            continue;
        // The document leaves the list before documentRemoved is emitted, yet is still alive:
        // receivers may use the pointer during the signal, while documents() no longer contains
        // it. It must not be kept, as the object is destroyed right after. The erase invalidates
        // the iterator, hence the return at the end.
        std::unique_ptr<MyDocument> removed = std::move(*it);
        m_documents.erase(it);
        Q_EMIT documentRemoved(removed.get());
        removed.reset();
        // With the last document gone the start window takes its place again.
        showStartWindowIfNoDocument();
        return;
    }
}

QStringList MyDocumentController::recentDocumentURLs() const
{
    QStringList paths;
    for (const QVariant &path : UserDefaults::standard().array(recentDocumentsKey()))
        paths.append(path.toString());
    return paths;
}

void MyDocumentController::noteNewRecentDocumentURL(const QString &path)
{
    QStringList paths = recentDocumentURLs();
    // Removing before prepending keeps a path from being listed twice: with a, b, c in the list,
    // noting c gives c, a, b. Paths are compared as exact text. Beyond maximumRecentDocuments the
    // oldest entries drop off the end.
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > maximumRecentDocuments)
        paths.removeLast();
    UserDefaults::standard().setValue(recentDocumentsKey(), paths);
}

void MyDocumentController::showStartWindowIfNoDocument()
{
    if (m_documents.empty())
        m_startupWindowController->open(this);
}

void MyDocumentController::sendFeedback()
{
    // Without an address in the settings the command does nothing.
    const QString address = UserDefaults::standard().string(QStringLiteral("feedbackEmailAddress"));
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}

QString MyDocumentController::quickStartGuidePath()
{
    // The file name is itself a localised string, so the language decides which guide is looked
    // for. The resource directory is tried before the generated resources, and the answer is empty
    // when neither has the file.
    const QString name = localizedString(QStringLiteral("_QuickStartGuideFileName"));
    for (const QString &folder :
         QStringList{Resources::resourceDirectory(), QStringLiteral(ARBORLY_GENERATED_RESOURCES)}) {
        const QString path = folder + u'/' + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void MyDocumentController::openQuickstartGuide()
{
    const QString path = quickStartGuidePath();
    if (path.isEmpty()) {
        runAlert({QStringLiteral("_QuickStartGuide_CannotOpenMessageText"),
                  QStringLiteral("_QuickStartGuide_CannotOpenInformativeText"),
                  {QStringLiteral("_Common_OKButton")},
                  path});
        return;
    }
    // The order matters: where the desktop has no program for PDF files, m_urlOpener is not
    // called. If either answer is false, the guide is shown in a window of the program's own.
    if (m_pdfViewerCheck() && m_urlOpener(QUrl::fromLocalFile(path)))
        return;
    // A guide window that is still open is reused and brought to the front. The label, the PDF
    // document and the view are children of the window, which deletes itself on closing and takes
    // them with it.
    if (!m_guideWindow) {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("quickStartGuideWindow"));
        window->setWindowTitle(localizedString(QStringLiteral("_MainWindowMenu_QuickStartGuide")));
        auto *layout = new QVBoxLayout(window);
        auto *place = new QLabel(
            formatString(localizedString(QStringLiteral("_QuickStartGuide_ShownHereInformativeText")),
                         QDir::toNativeSeparators(path)),
            window);
        place->setObjectName(QStringLiteral("guidePlace"));
        place->setTextFormat(Qt::PlainText);
        place->setWordWrap(true);
        place->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(place);
        auto *document = new QPdfDocument(window);
        document->load(path);
        auto *view = new QPdfView(window);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setDocument(document);
        layout->addWidget(view, 1);
        window->resize(720, 800);
        m_guideWindow = window;
    }
    m_guideWindow->show();
    m_guideWindow->raise();
    m_guideWindow->activateWindow();
}

void MyDocumentController::setPdfViewerCheck(PdfViewerCheck check)
{
    // An empty check restores the default, so openQuickstartGuide can call the member without
    // testing it. The setters for the URL opener, the alert handler and the file chooser keep the
    // same rule.
    m_pdfViewerCheck = check ? std::move(check) : PdfViewerCheck(&desktopHasPdfViewer);
}

void MyDocumentController::setUrlOpener(UrlOpener opener)
{
    m_urlOpener = opener ? std::move(opener) : UrlOpener(&QDesktopServices::openUrl);
}

std::unique_ptr<QMessageBox> MyDocumentController::messageBoxForAlert(const AlertRequest &request)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    QString text = localizedString(request.messageKey);
    // Only a request with arguments goes through formatString; other texts are shown just as
    // localised.
    if (!request.messageArguments.isEmpty()) {
        QVariantList arguments;
        for (const QString &argument : request.messageArguments)
            arguments.append(argument);
        text = formatString(text, arguments);
    }
    const QString informative = localizedString(request.informativeKey);
    if (request.detail.isEmpty()) {
        box->setText(text);
        box->setInformativeText(informative); // our own text only
    } else {
        // The detail came from elsewhere (a file name, an error of the store): it joins the
        // plain-text label, with the informative text before it.
        if (!informative.isEmpty())
            text += QStringLiteral("\n\n") + informative;
        box->setText(text + QStringLiteral("\n\n") + request.detail);
    }
    // The first key gets the accepting role and later ones the rejecting role, so callers list the
    // confirming button first. For Save and Cancel, Save has index 0 and Cancel index 1, the
    // numbers that showMessageBox returns.
    for (int i = 0; i < request.buttonKeys.size(); ++i) {
        QPushButton *button = box->addButton(localizedString(request.buttonKeys[i]),
                                             i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        button->setProperty("alertButtonIndex", i);
    }
    return box;
}

void MyDocumentController::setAlertHandler(AlertHandler handler)
{
    m_alertHandler = handler ? std::move(handler) : AlertHandler(showMessageBox);
}

// With the default handler this call runs the box's own event loop until it is closed, so
// documents can change or go before it returns.
int MyDocumentController::runAlert(const AlertRequest &request)
{
    return m_alertHandler(request);
}

void MyDocumentController::setFileChooser(FileChooser chooser)
{
    m_fileChooser = chooser ? std::move(chooser) : FileChooser(showFileDialog);
}

QString MyDocumentController::chooseFile(const FileRequest &request)
{
    return m_fileChooser(request);
}

void MyDocumentController::setPageLayoutRunner(PrinterDialogRunner runner)
{
    // Here an empty runner is stored as it is: runPageLayoutDialog tests for it and falls back to
    // Qt's dialog. The runner of the print panel works the same way.
    m_pageLayoutRunner = std::move(runner);
}

bool MyDocumentController::runPageLayoutDialog(QPrinter &printer, QWidget *parent) const
{
    if (m_pageLayoutRunner)
        return m_pageLayoutRunner(printer, parent);
    // The dialog changes the caller's printer object directly, so an accepted setup is read from
    // there; the return value just tells whether it was accepted.
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void MyDocumentController::setPrintPanelRunner(PrinterDialogRunner runner)
{
    m_printPanelRunner = std::move(runner);
}

bool MyDocumentController::runPrintPanel(QPrinter &printer, QWidget *parent) const
{
    if (m_printPanelRunner)
        return m_printPanelRunner(printer, parent);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void MyDocumentController::setImportWarningsPresenter(ImportWarningsPresenter presenter)
{
    m_importWarningsPresenter = std::move(presenter);
}

void MyDocumentController::presentImportWarnings(const std::shared_ptr<GedcomImporterWarningSheet> &sheet,
                                                 std::function<void()> then)
{
    // Set before the sheet is shown, so that an end reported during the call below is not missed.
    // The handler is passed on without being moved, because it may still be needed here.
    sheet->setDidEndHandler(then);
    const bool shown =
        m_importWarningsPresenter ? m_importWarningsPresenter(sheet) : sheet->openSheetIfNeccessary();
    if (!shown) {
        // A sheet that was not shown has no end to wait for, so the continuation is called here
        // instead. The sheet's handler is emptied first, which keeps the continuation from running
        // a second time through it.
        sheet->setDidEndHandler({});
        if (then)
            then();
    }
}
