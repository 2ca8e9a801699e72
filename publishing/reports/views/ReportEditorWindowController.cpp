/*
 * Edits a report's HTML live in a web view; nothing reaches the SavedReport until the naming sheet
 * answers. The first close is refused in closeEvent, which opens the sheet instead, and the
 * sheet's save or discard callback ends in closeForGood, which sets m_closing so that the second
 * close passes. A static map from report to window, filled by the constructor and cleared on
 * closing, is what editorForSavedReport looks in. Its keys are raw pointers, so an entry must not
 * outlast its report.
 */
#include "publishing/reports/views/ReportEditorWindowController.h"

#include "app/panes/PaneDocument.h"
#include "app/ui/CustomSaveSheetController.h"
#include "model/SavedReport.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "publishing/reports/views/ReportView.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSizePolicy>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineScript>

using namespace Qt::StringLiterals;

namespace {

// Shared by all editors and built on first use. A report without an entry yields nullptr from
// value(), which is how editorForSavedReport says that no editor is open.
QHash<const SavedReport *, ReportEditorWindowController *> &openEditors()
{
    static QHash<const SavedReport *, ReportEditorWindowController *> editors;
    return editors;
}

// One row of the toolbar. An empty identifier makes the row a flexible space, and its image and
// label are then not read.
struct ToolbarItem {
    QString identifier;
    QString image;
    QString labelKey;
};

const QList<ToolbarItem> &toolbarItems()
{
    static const QList<ToolbarItem> items = {
        {u"OpenFontPanel"_s, u"ToolbarInsertText.png"_s, u"_ReportEditorToolbar_OpenFontPanel"_s},
        {u"OpenColorPanel"_s, u"ToolbarColor.png"_s, u"_ReportEditorToolbar_OpenColorPanel"_s},
        {QString(), {}, {}},
        {u"SaveAsHTML"_s, u"ToolbarSaveAsHTML.png"_s, u"_ReportEditorToolbar_SaveAsHTML"_s},
        {QString(), {}, {}},
        {u"Print"_s, u"ToolbarPrint.png"_s, u"_ChartEditorToolbar_Print"_s},
    };
    return items;
}

} // namespace

QStringList ReportEditorWindowController::toolbarItemIdentifiers()
{
    QStringList identifiers;
    for (const ToolbarItem &item : toolbarItems())
        identifiers.append(item.identifier);
    return identifiers;
}

// The document may be null: the view then gets no print info. A null saved report is allowed too:
// the window has no title, the page gets no data provider and the editor stays out of the map, so
// editorForSavedReport cannot find it.
ReportEditorWindowController::ReportEditorWindowController(PaneDocument *document, const QString &html,
                                                           SavedReport *savedReport)
    : m_document(document), m_savedReport(savedReport)
{
    setObjectName(windowNibName());
    setAttribute(Qt::WA_DeleteOnClose, false); // the document owns the window
    m_reportView =
        new ReportView(document ? std::optional<PrintInfo>(document->printInfo()) : std::nullopt, this);
    m_reportView->setObjectName(u"reportView"_s);
    m_reportView->setUserEditable(true);
    m_reportView->setHTMLString(
        html,
        savedReport ? ReportViewDataProvider::providerFromData(savedReport->dataProviderData()) : nullptr);
    setCentralWidget(m_reportView);
    buildToolbar();
    setWindowTitle(savedReport ? savedReport->title() : QString());
    resize(820, 700);
    if (savedReport)
        openEditors().insert(savedReport, this);
    m_printInfoObserver =
        std::make_unique<ScopedObserver>(NotificationCenter::defaultCenter(), u"PrintInfoChanged"_s, nullptr,
                                         [this](const Notification &) { printInfoChanged(); });
}

ReportEditorWindowController::~ReportEditorWindowController()
{
    // The entry is dropped only if it still points here, since a later editor for the same report
    // would have replaced it in the map.
    if (m_savedReport && openEditors().value(m_savedReport) == this)
        openEditors().remove(m_savedReport);
    // The dialogs go while this object is still whole instead of waiting for the base class to
    // delete its children. A panel that was never opened is null, and deleting null does nothing.
    delete m_fontPanel.data();
    delete m_colorPanel.data();
}

ReportEditorWindowController *
ReportEditorWindowController::editorForSavedReport(const SavedReport *savedReport)
{
    return savedReport ? openEditors().value(savedReport) : nullptr;
}

void ReportEditorWindowController::buildToolbar()
{
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(u"ReportEditorWindowToolbar"_s);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu); // not customisable
    for (const ToolbarItem &item : toolbarItems()) {
        if (item.identifier.isEmpty()) {
            auto *space = new QWidget(toolbar);
            // Both spaces expand and so share the spare width, which sets the SaveAsHTML button
            // apart from the two panels on one side and from Print on the other.
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            toolbar->addWidget(space);
            continue;
        }
        QAction *action =
            toolbar->addAction(QIcon(QPixmap::fromImage(Images::imageNamed(item.image, QSize(32, 32)))),
                               localizedString(item.labelKey));
        // toolbarAction finds the action by this object name, so the identifiers in the table must
        // stay unique within the window.
        action->setObjectName(item.identifier);
        if (item.identifier == u"OpenFontPanel"_s)
            connect(action, &QAction::triggered, this, [this] { openFontPanel(); });
        else if (item.identifier == u"OpenColorPanel"_s)
            connect(action, &QAction::triggered, this, [this] { openColorPanel(); });
        else if (item.identifier == u"SaveAsHTML"_s)
            connect(action, &QAction::triggered, this, [this] { saveAsHTML(); });
        else if (item.identifier == u"Print"_s) {
            action->setShortcut(QKeySequence::Print);
            connect(action, &QAction::triggered, this, [this] { print(); });
        }
    }
    addToolBar(Qt::TopToolBarArea, toolbar);
    // Closing from the keyboard asks for the name as the close button does.
    auto *closeAction = new QAction(this);
    // This action appears in no menu or toolbar; adding it to the window itself is what makes its
    // shortcut work.
    closeAction->setShortcut(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, [this] { close(); });
    addAction(closeAction);
}

QAction *ReportEditorWindowController::toolbarAction(const QString &identifier) const
{
    return findChild<QAction *>(identifier);
}

QWidget *ReportEditorWindowController::viewForPrinting() const
{
    return m_reportView;
}

// Builds one JavaScript call and runs it without waiting for a result. The script runs in the
// application's own world, apart from the variables and functions of the page's scripts.
void ReportEditorWindowController::execCommand(const QString &command, const QString &value)
{
    // The values travel as JSON strings: a font name is text, never script.
    const QByteArray arguments =
        QJsonDocument::fromVariant(QVariantList{command, false, value}).toJson(QJsonDocument::Compact);
    // The JSON array loses its brackets and becomes the argument list:
    // ["foreColor",false,"#ff0000"] turns into document.execCommand("foreColor",false,"#ff0000").
    const QString script = u"document.execCommand("_s + QString::fromUtf8(arguments.mid(1).chopped(1)) + u')';
    m_reportView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void ReportEditorWindowController::openFontPanel()
{
    // Created on first use and then reused, so the signal is connected once. Without buttons there
    // is nothing to confirm: each change of font goes to the page at once. Only the family is
    // passed on; size and style picked in the dialog have no effect.
    if (!m_fontPanel) {
        m_fontPanel = new QFontDialog(this);
        m_fontPanel->setOption(QFontDialog::NoButtons);
        connect(m_fontPanel, &QFontDialog::currentFontChanged, this,
                [this](const QFont &font) { execCommand(u"fontName"_s, font.family()); });
    }
    m_fontPanel->show();
    m_fontPanel->raise();
}

void ReportEditorWindowController::openColorPanel()
{
    // Works as the font panel does. QColor::name() gives the form #rrggbb, so an alpha value is
    // not carried over.
    if (!m_colorPanel) {
        m_colorPanel = new QColorDialog(this);
        m_colorPanel->setOption(QColorDialog::NoButtons);
        connect(m_colorPanel, &QColorDialog::currentColorChanged, this,
                [this](const QColor &color) { execCommand(u"foreColor"_s, color.name()); });
    }
    m_colorPanel->show();
    m_colorPanel->raise();
}

QFontDialog *ReportEditorWindowController::fontPanel() const
{
    // A closed panel still exists but is hidden, so the visibility test is needed to report it as
    // closed.
    return m_fontPanel && m_fontPanel->isVisible() ? m_fontPanel.data() : nullptr;
}

QColorDialog *ReportEditorWindowController::colorPanel() const
{
    return m_colorPanel && m_colorPanel->isVisible() ? m_colorPanel.data() : nullptr;
}

void ReportEditorWindowController::print()
{
    m_reportView->printReport();
}

void ReportEditorWindowController::saveAsHTML()
{
    m_reportView->saveAsHTML();
}

void ReportEditorWindowController::printInfoChanged()
{
    if (m_document)
        m_reportView->setPrintInfo(m_document->printInfo());
}

void ReportEditorWindowController::closeEvent(QCloseEvent *event)
{
    // Set only by closeForGood, once the sheet has been answered.
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    // The sheet is already asking; a further close request must not open a second one.
    if (m_saveSheet.lock())
        return;
    std::shared_ptr<CustomSaveSheetController> sheet =
        CustomSaveSheetController::create(m_savedReport ? m_savedReport->title() : QString());
    sheet->setMessageText(localizedString(u"_ReportEditor_SaveMessageText"_s));
    sheet->setInformativeText(localizedString(u"_ReportEditor_SaveInformativeText"_s));
    // The callbacks may outlive the window, so they hold a guarded pointer that turns null when it
    // is destroyed. The third, empty callback leaves the window as it is.
    QPointer<ReportEditorWindowController> self(this);
    sheet->setDelegate({[self] {
                            if (self)
                                self->saveChanges();
                        },
                        [self] {
                            if (self)
                                self->discardChanges();
                        },
                        {}});
    m_saveSheet = sheet;
    sheet->openSheetForWindow(this);
}

void ReportEditorWindowController::saveChanges()
{
    std::shared_ptr<CustomSaveSheetController> sheet = m_saveSheet.lock();
    // The name is read now, because the HTML arrives through a callback and the sheet may be gone
    // by then.
    const QString name = sheet ? sheet->saveName() : (m_savedReport ? m_savedReport->title() : QString());
    QPointer<ReportEditorWindowController> self(this);
    m_reportView->htmlString([self, name](const QString &html) {
        if (!self)
            return;
        // An editor opened without a saved report makes one here. If there is no context or the
        // insertion fails, m_savedReport stays null and the text is not stored.
        if (!self->m_savedReport && self->m_document) {
            if (ObjectContext *context = self->m_document->managedObjectContext()) {
                Result<ManagedObject *> inserted = context->insertNewObject(u"SavedReport"_s);
                self->m_savedReport = inserted ? dynamic_cast<SavedReport *>(*inserted) : nullptr;
            }
        }
        if (self->m_savedReport) {
            self->m_savedReport->setTitle(name);
            self->m_savedReport->setHTMLString(html);
        }
        SavedReport *saved = self->m_savedReport;
        self->closeForGood();
        Q_EMIT self->reportSaved(saved);
    });
}

void ReportEditorWindowController::discardChanges()
{
    // With the flag unset the saved report simply keeps its former text, because edits live in the
    // web view until a save.
    if (m_deletesSavedChartIfDiscarded && m_savedReport) {
        if (ObjectContext *context = m_savedReport->context()) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)context->deleteObject(m_savedReport);
        }
        openEditors().remove(m_savedReport);
        // Cleared so that closeForGood and the destructor no longer use the deleted report.
        m_savedReport = nullptr;
    }
    closeForGood();
}

void ReportEditorWindowController::closeForGood()
{
    // Must precede close(); otherwise closeEvent would refuse again and bring the sheet back.
    m_closing = true;
    close();
    if (m_savedReport)
        openEditors().remove(m_savedReport);
    if (m_document)
        m_document->removeWindowController(this);
}
