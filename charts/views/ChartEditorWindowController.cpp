/*
 * Runs the window in which a chart's drawing is edited, printed, exported and finally saved into
 * the document or discarded. The window owns the drawing; the canvas shows it, and one selection
 * controller links canvas, inspector and toolbar, so that a change of selection reaches all three.
 * The print option lives in a checkbox of a dialog and is passed on to the canvas and to the saved
 * chart from there. A close request is refused at first and opens a save sheet, whose answer leads
 * through saveChanges() or discardChanges() to closeForGood(), where the document lets go of the
 * window. A table of open editors finds the window that belongs to a saved chart.
 */
#include "charts/views/ChartEditorWindowController.h"

#include "app/panes/PaneDocument.h"
#include "app/ui/CustomSaveSheetController.h"
#include "charts/views/ChartBox.h"
#include "charts/views/ChartEditorView.h"
#include "charts/views/InspectorBackgroundView.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsText.h"
#include "drawing/views/GraphicsInspectorView.h"
#include "drawing/views/SelectionController.h"
#include "editing/EditingAlert.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

// The identifier does three jobs: it places the item in the toolbar's layout, names its QAction
// for toolbarAction(), and selects the handler in buildToolbar().
struct ToolbarItem {
    QString identifier;
    QString image;
    QString labelKey;
};

// The order here doesn't matter, as toolbarDefaultItemIdentifiers() decides the layout. Zoom has
// no image because it becomes a pop-up instead of a button.
const QList<ToolbarItem> &toolbarItems()
{
    static const QList<ToolbarItem> items = {
        {u"BringToFront"_s, u"ToolbarSendToFront.png"_s, u"_ChartEditorToolbar_BringToFront"_s},
        {u"SendToBack"_s, u"ToolbarSendToBack.png"_s, u"_ChartEditorToolbar_SendToBack"_s},
        {u"InsertText"_s, u"ToolbarInsertText.png"_s, u"_ChartEditorToolbar_InsertText"_s},
        {u"ConnectObjects"_s, u"ToolbarConnectObjects.png"_s, u"_ChartEditorToolbar_ConnectObjects"_s},
        {u"SaveAsPNG"_s, u"ToolbarSaveAsPNG.png"_s, u"_ChartEditorToolbar_SaveAsPNG"_s},
        {u"SaveAsPDF"_s, u"ToolbarSaveAsPDF.png"_s, u"_ChartEditorToolbar_SaveAsPDF"_s},
        {u"PrintOptions"_s, u"ToolbarPrintOptions.png"_s, u"_ChartEditorToolbar_PrintOptions"_s},
        {u"PageSetup"_s, u"ToolbarPageSetup.png"_s, u"_ChartEditorToolbar_PageSetup"_s},
        {u"Print"_s, u"ToolbarPrint.png"_s, u"_ChartEditorToolbar_Print"_s},
        {u"Zoom"_s, QString(), u"_ChartEditorToolbar_Zoom"_s},
    };
    return items;
}

// An unordered pair of drawables, for the lines that join them already.
struct PairKey {
    const GraphicsBaseObject *a;
    const GraphicsBaseObject *b;
    bool operator==(const PairKey &other) const = default;
};

// Puts the lower address first, so that pairKey(p, q) and pairKey(q, p) are equal and a line
// counts as joining its two ends whichever way it was drawn.
PairKey pairKey(const GraphicsBaseObject *x, const GraphicsBaseObject *y)
{
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

// Works on keys made by pairKey(): their ends are in a fixed order, so equal pairs get equal
// hashes although the formula itself depends on the order.
struct PairHash {
    size_t operator()(const PairKey &key) const
    {
        const std::hash<const void *> hash;
        return hash(key.a) * 31 + hash(key.b);
    }
};

bool isConnectionLine(const GraphicsBaseObject *object)
{
    return dynamic_cast<const GraphicsConnectionLine *>(object) != nullptr;
}

// Holds one entry per saved chart with an open editor. Neither pointer is owned; setSavedChart()
// is what adds and removes entries, so m_savedChart must not be assigned elsewhere once the window
// is registered.
QHash<const SavedChart *, ChartEditorWindowController *> &openEditors()
{
    static QHash<const SavedChart *, ChartEditorWindowController *> editors;
    return editors;
}

} // namespace

// Two entries are spacers and not items: an empty string stretches and so pushes the groups apart,
// while a single blank is a fixed gap of 12 pixels.
QStringList ChartEditorWindowController::toolbarDefaultItemIdentifiers()
{
    return {u"InsertText"_s, u"ConnectObjects"_s, QString(),       u"SaveAsPNG"_s, u"SaveAsPDF"_s,
            QString(),       u"BringToFront"_s,   u"SendToBack"_s, u" "_s,         u"Zoom"_s,
            u" "_s,          u"PrintOptions"_s,   u"PageSetup"_s,  u"Print"_s};
}

// Percentages, used both as the pop-up's labels and as the item data that is handed to the canvas.
const QList<int> &ChartEditorWindowController::zoomTags()
{
    static const QList<int> tags = {25, 50, 75, 100, 125, 150, 175, 200};
    return tags;
}

QString ChartEditorWindowController::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return localizedString(u"_ChartsEditorWindowTitle"_s).replace(u"%@"_s, displayName);
}

// Takes over the layer, or starts with an empty one when none is given. The saved chart may be
// null: such a drawing gets its chart only in saveChanges(). The member starts as null because
// setSavedChart() reads the old value before it stores the new one.
ChartEditorWindowController::ChartEditorWindowController(PaneDocument *document,
                                                         std::unique_ptr<Drawplane> layer,
                                                         SavedChart *savedChart, DocumentActions actions)
    : m_document(document), m_actions(std::move(actions)),
      m_drawplane(layer ? std::move(layer) : std::make_unique<Drawplane>()), m_savedChart(nullptr),
      m_inspectorArrayController(std::make_unique<SelectionController>())
{
    setSavedChart(savedChart);
    setObjectName(windowNibName());
    setAttribute(Qt::WA_DeleteOnClose, false); // the document owns the window
    // A drawing handed over from a pane keeps no tie to it: its boxes show no command button.
    for (const GraphicsObjectPtr &object : m_drawplane->objects()) {
        if (auto *box = dynamic_cast<ChartBox *>(object.get()))
            box->setHostPane(nullptr);
    }
    m_printInfoObserver =
        std::make_unique<ScopedObserver>(NotificationCenter::defaultCenter(), u"PrintInfoChanged"_s, nullptr,
                                         [this](const Notification &) { printInfoChanged(); });
    // Comes last, since building the window reads the layer, the saved chart and the document.
    windowDidLoad();
}

ChartEditorWindowController::~ChartEditorWindowController()
{
    // Leaves the table of editors first, so that editorForSavedChart() can't return a window that
    // is being destroyed.
    setSavedChart(nullptr);
    // The observer's callback uses this window and its canvas, so it ends before they do.
    m_printInfoObserver.reset();
    delete m_printOptionsWindow.data();
    // The canvas leaves the layer before the layer goes.
    delete m_view;
    m_view = nullptr;
}

// Builds the widgets, then applies the saved print option, then sets the buttons' first state. The
// later steps read what the earlier ones made, so the order matters.
void ChartEditorWindowController::windowDidLoad()
{
    auto *splitter = new QSplitter(this);
    splitter->setObjectName(u"editorSplitter"_s);
    m_scrollView = new QScrollArea(splitter);
    m_scrollView->setObjectName(u"scrollView"_s);
    m_scrollView->setWidgetResizable(false);
    // Made without a parent; the scroll area takes ownership in setWidget() below. The destructor
    // still deletes the canvas itself, because Qt would delete it as a child only after the
    // members, the layer among them, were gone.
    m_view = new ChartEditorView(m_drawplane.get());
    m_view->setObjectName(u"chartEditorView"_s);
    m_view->setInspectorArrayController(m_inspectorArrayController.get());
    // The canvas hands each change of its selection to the inspector's controller.
    QObject::connect(m_inspectorArrayController.get(), &SelectionController::contentChanged, this,
                     [this] { selectionChanged(); });
    m_view->setNeverSmallerSizeThanEnclosingScrollView(true);
    m_scrollView->setWidget(m_view);
    if (m_document)
        m_view->setPrintInfo(m_document->printInfo());

    m_inspectorContainerView = new InspectorBackgroundView(splitter);
    m_inspectorContainerView->setObjectName(u"inspectorContainerView"_s);
    auto *inspectorColumn = new QVBoxLayout(m_inspectorContainerView);
    inspectorColumn->setContentsMargins(0, 0, 0, 0);
    auto *inspectorScroll = new QScrollArea;
    inspectorScroll->setWidgetResizable(true);
    inspectorScroll->setFrameShape(QFrame::NoFrame);
    // Leaves the viewport unpainted so that the background of the container shows through around
    // the inspector.
    inspectorScroll->viewport()->setAutoFillBackground(false);
    m_inspector = new GraphicsInspectorView;
    m_inspector->setObjectName(u"inspector"_s);
    // The same controller that the canvas fills, which is how the inspector comes to show the
    // objects selected there.
    m_inspector->setSelectionArrayController(m_inspectorArrayController.get());
    inspectorScroll->setWidget(m_inspector);
    inspectorColumn->addWidget(inspectorScroll);
    splitter->addWidget(m_scrollView);
    splitter->addWidget(m_inspectorContainerView);
    // The indexes follow the two addWidget() calls above: when the window is widened, the canvas
    // at 0 takes the extra width and the inspector at 1 keeps its own.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    m_inspectorContainerView->setMinimumWidth(280);
    splitter->setSizes({900, 300});
    setCentralWidget(splitter);

    // Both must exist before the lines below: printToMultiplePagesChanged() reads the checkbox of
    // the dialog, and selectionChanged() looks up the toolbar's actions by name.
    buildToolbar();
    buildPrintOptionsWindow();
    if (m_document)
        setWindowTitle(windowTitleForDocumentDisplayName(m_document->displayName()));

    // The print option of the saved chart decides the page frames and the pagination. Written back
    // only when it differs, so that merely opening a chart leaves the document unchanged.
    const bool multiple = m_savedChart && !m_savedChart->isDeleted() && m_savedChart->printToMultiplePages();
    m_printToMultiplePagesCheckbox->setChecked(multiple);
    // Called directly because setChecked() emits toggled only on a change. For a chart with the
    // option off, the box is unchecked already, no signal comes, and the canvas would never be
    // told.
    printToMultiplePagesChanged();

    // Leaves 100 pixels free on each side: an available area of 1920 by 1080 gives a window of
    // 1720 by 880.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry().adjusted(100, 100, -100, -100));
    else
        resize(1200, 800);
    // Gives the buttons their state now, without waiting for the first change of the selection.
    selectionChanged();
}

// Walks the layout list and makes a spacer, the zoom pop-up or a button for each entry. The pop-up
// talks straight to the canvas, so the canvas must have been made before.
void ChartEditorWindowController::buildToolbar()
{
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(u"ChartEditorWindowToolbar"_s);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu); // not customisable
    const auto itemNamed = [](const QString &identifier) -> const ToolbarItem * {
        for (const ToolbarItem &item : toolbarItems()) {
            if (item.identifier == identifier)
                return &item;
        }
        return nullptr;
    };
    for (const QString &identifier : toolbarDefaultItemIdentifiers()) {
        // Trimming catches both kinds of spacer, the empty string and the blank; the test below
        // tells them apart.
        if (identifier.trimmed().isEmpty()) {
            auto *space = new QWidget(toolbar);
            if (identifier.isEmpty())
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                space->setFixedWidth(12);
            toolbar->addWidget(space);
            continue;
        }
        const ToolbarItem *item = itemNamed(identifier);
        // An identifier in the layout without an entry in the table is left out of the toolbar.
        if (!item)
            continue;
        if (identifier == u"Zoom"_s) {
            auto *box = new QWidget(toolbar);
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            m_zoomPopUp = new QComboBox(box);
            m_zoomPopUp->setObjectName(u"zoomPopUp"_s);
            m_zoomPopUp->setFixedSize(100, 30);
            for (int tag : zoomTags())
                m_zoomPopUp->addItem(QString::asprintf("%d%%", tag), tag);
            m_zoomPopUp->setToolTip(localizedString(item->labelKey));
            auto *label = new QLabel(localizedString(item->labelKey), box);
            label->setAlignment(Qt::AlignHCenter);
            column->addWidget(m_zoomPopUp, 0, Qt::AlignHCenter);
            column->addWidget(label);
            box->setMinimumSize(80, 32);
            toolbar->addWidget(box);
            // The pop-up and the canvas's zoom follow each other both ways.
            QObject::connect(m_zoomPopUp, &QComboBox::activated, this, [this](int index) {
                // The activated signal comes only from a choice by the user, so follow() setting
                // the index doesn't come back here and change the zoom again.
                m_view->setScalingFactor(m_zoomPopUp->itemData(index).toInt());
            });
            const auto follow = [this](qreal percent) {
                // Rounds before the lookup, as the canvas's factor is fractional: 100.4 becomes
                // 100 and selects index 3. A zoom that isn't in the list, such as 110, gives -1,
                // which leaves the pop-up blank without touching the canvas.
                const int index = m_zoomPopUp->findData(qRound(percent));
                const QSignalBlocker blocker(m_zoomPopUp);
                m_zoomPopUp->setCurrentIndex(index);
            };
            QObject::connect(m_view, &GraphicsView::scalingFactorChanged, this, follow);
            // The signal reports later changes only, so the starting zoom is shown by a direct
            // call.
            follow(m_view->scalingFactor());
            continue;
        }
        QAction *action =
            toolbar->addAction(QIcon(QPixmap::fromImage(Images::imageNamed(item->image, QSize(32, 32)))),
                               localizedString(item->labelKey));
        // toolbarAction() finds the button by this name; without it selectionChanged() would skip
        // the button silently.
        action->setObjectName(identifier);
        action->setToolTip(localizedString(item->labelKey));
        // The outer lambda runs at once and returns the handler for this identifier, so the
        // comparisons are made once and not at each click. Whatever matches no test ends at
        // print(), so a new toolbar item needs its own branch here.
        const std::function<void()> handler = [this, identifier]() -> std::function<void()> {
            if (identifier == u"BringToFront"_s)
                return [this] { bringToFront(); };
            if (identifier == u"SendToBack"_s)
                return [this] { sendToBack(); };
            if (identifier == u"InsertText"_s)
                return [this] { insertText(); };
            if (identifier == u"ConnectObjects"_s)
                return [this] { connect(); };
            if (identifier == u"SaveAsPNG"_s)
                return [this] { saveAsPNG(); };
            if (identifier == u"SaveAsPDF"_s)
                return [this] { saveAsPDF(); };
            if (identifier == u"PrintOptions"_s)
                return [this] { openPrintOptions(); };
            if (identifier == u"PageSetup"_s)
                return [this] { pageSetup(); };
            return [this] { print(); };
        }();
        QObject::connect(action, &QAction::triggered, this, handler);
        if (identifier == u"Print"_s)
            action->setShortcut(QKeySequence::Print);
    }
    addToolBar(Qt::TopToolBarArea, toolbar);
    // Closing from the keyboard asks for the name as the close button does.
    auto *closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence::Close);
    QObject::connect(closeAction, &QAction::triggered, this, [this] { close(); });
    // A shortcut works only for an action that belongs to a widget; this one is in no menu or
    // toolbar, so the window holds it.
    addAction(closeAction);
}

// Makes the dialog once and leaves it hidden. Its checkbox holds the current print option even if
// the dialog is never opened, and saveChanges() reads it for a chart that is new to the document.
void ChartEditorWindowController::buildPrintOptionsWindow()
{
    m_printOptionsWindow = new QDialog(this);
    m_printOptionsWindow->setObjectName(u"printOptionsWindow"_s);
    m_printOptionsWindow->setWindowModality(Qt::WindowModal);
    m_printOptionsWindow->setWindowTitle(localizedString(u"_ChartEditorToolbar_PrintOptions"_s));
    auto *column = new QVBoxLayout(m_printOptionsWindow);
    auto *headline = new QLabel(localizedString(u"_ChartsEditor_PrintOptionsHeadline"_s));
    headline->setTextFormat(Qt::PlainText);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    column->addWidget(headline);
    m_printToMultiplePagesCheckbox =
        new QCheckBox(localizedString(u"_ChartsEditor_PrintToMultiplePagesCheckbox"_s), m_printOptionsWindow);
    m_printToMultiplePagesCheckbox->setObjectName(u"printToMultiplePagesCheckbox"_s);
    QObject::connect(m_printToMultiplePagesCheckbox, &QCheckBox::toggled, this,
                     [this] { printToMultiplePagesChanged(); });
    column->addWidget(m_printToMultiplePagesCheckbox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *closeButton = new QPushButton(localizedString(u"_ChartsEditor_ClosePrintOptionsButton"_s));
    closeButton->setObjectName(u"closePrintOptionsButton"_s);
    closeButton->setDefault(true);
    QObject::connect(closeButton, &QPushButton::clicked, this, [this] { closePrintOptions(); });
    buttons->addWidget(closeButton);
    column->addLayout(buttons);
}

// Searches the window's children by object name. It returns null for Zoom and for unknown names,
// so callers test the result.
QAction *ChartEditorWindowController::toolbarAction(const QString &identifier) const
{
    return findChild<QAction *>(identifier);
}

// The sheet is held weakly: null means that none is open, and the returned pointer doesn't keep
// the sheet alive.
CustomSaveSheetController *ChartEditorWindowController::saveSheet() const
{
    return m_saveSheet.lock().get();
}

ChartEditorWindowController *ChartEditorWindowController::editorForSavedChart(const SavedChart *savedChart)
{
    return savedChart ? openEditors().value(savedChart) : nullptr;
}

// Moves this window's entry in the table of editors from the old chart to the new one; null only
// removes it. The old entry goes only if it still names this window: if a second editor has
// registered for the same chart, the first one leaving must not remove it. The chart serves merely
// as a key here and isn't read, so one marked as deleted can be let go too.
void ChartEditorWindowController::setSavedChart(SavedChart *savedChart)
{
    if (m_savedChart && openEditors().value(m_savedChart) == this)
        openEditors().remove(m_savedChart);
    m_savedChart = savedChart;
    if (m_savedChart)
        openEditors().insert(m_savedChart, this);
}

// Falls back to the proposed title when there is no chart or when it was deleted while the editor
// was open.
QString ChartEditorWindowController::savedChartTitle() const
{
    return m_savedChart && !m_savedChart->isDeleted() ? m_savedChart->title() : m_proposedTitle;
}

bool ChartEditorWindowController::connectObjectsEnabled() const
{
    return m_view && m_view->hasMultipleSelection();
}

// Runs at each change of the selection. The stored last value keeps connectObjectsEnabledChanged
// to real changes: going from two selected objects to three emits nothing.
void ChartEditorWindowController::selectionChanged()
{
    const bool selection = m_view && m_view->hasSelection();
    if (QAction *front = toolbarAction(u"BringToFront"_s))
        front->setEnabled(selection);
    if (QAction *back = toolbarAction(u"SendToBack"_s))
        back->setEnabled(selection);
    const bool enabled = connectObjectsEnabled();
    if (QAction *connectAction = toolbarAction(u"ConnectObjects"_s))
        connectAction->setEnabled(enabled);
    if (enabled != m_lastConnectEnabled) {
        m_lastConnectEnabled = enabled;
        Q_EMIT connectObjectsEnabledChanged(enabled);
    }
}

void ChartEditorWindowController::bringToFront()
{
    m_view->sendSelectedObjectsToFront();
}

void ChartEditorWindowController::sendToBack()
{
    m_view->sendSelectedObjectsToBack();
}

void ChartEditorWindowController::insertText()
{
    m_drawplane->addGraphicsObject(GraphicsBaseObject::create<GraphicsText>(m_drawplane.get()));
}

// Draws a line between every two selected objects that aren't joined yet and returns the number of
// new lines. Four objects make 4 × 3 ÷ 2 = 6 pairs; with one of them joined already, 5 lines are
// added. The name hides QObject::connect inside this class, which is why signals are connected
// with the qualified name.
int ChartEditorWindowController::connect()
{
    std::vector<GraphicsObjectPtr> selected;
    // Lines can be selected too but are no ends for other lines, so fewer than two objects may
    // remain here although the button was enabled.
    for (const GraphicsObjectPtr &object : m_view->selectedObjects()) {
        if (object && !isConnectionLine(object.get()))
            selected.push_back(object);
    }
    if (selected.size() < 2)
        return 0;
    // The pairs joined already, in one pass over the layer's lines.
    std::unordered_set<PairKey, PairHash> joined;
    for (const GraphicsObjectPtr &object : m_drawplane->objects()) {
        // A line that lacks an end joins nothing and is passed over.
        if (const auto *line = dynamic_cast<const GraphicsConnectionLine *>(object.get());
            line && line->originObject() && line->destinationObject())
            joined.insert(pairKey(line->originObject().get(), line->destinationObject().get()));
    }
    std::vector<std::pair<GraphicsObjectPtr, GraphicsObjectPtr>> pairs;
    for (size_t i = 0; i < selected.size(); ++i) {
        for (size_t j = i + 1; j < selected.size(); ++j) {
            // The insertion tests and records in one step: second is true only for a pair not seen
            // before, neither among the layer's lines nor earlier in this loop.
            if (joined.insert(pairKey(selected[i].get(), selected[j].get())).second)
                pairs.emplace_back(selected[i], selected[j]);
        }
    }
    if (pairs.empty())
        return 0;
    // Signed arithmetic, so that a layer already over the limit gives a negative room and not a
    // huge one. The message shows such a room as 0.
    const qsizetype room = Drawplane::maximumObjectCount - qsizetype(m_drawplane->objects().size());
    // All or nothing: with 6 pairs and room for 4, no line is drawn and the user is told both
    // numbers.
    if (qsizetype(pairs.size()) > room) {
        EditingAlert::Request request;
        request.message = localizedString(u"_ChartsEditor_TooManyConnectionsMessage"_s);
        request.informative = localizedString(u"_ChartsEditor_TooManyConnectionsInformative"_s)
                                  .replace(u"%1"_s, QString::number(pairs.size()))
                                  .replace(u"%2"_s, QString::number(std::max<qsizetype>(room, 0)));
        request.buttons = {localizedString(u"_Common_OKButton"_s)};
        EditingAlert::run(this, request);
        return 0;
    }
    // Each early return lies above this point, so beginEditing() is matched by endEditing(). The
    // pairs were collected beforehand, so the layer's list isn't being walked while it grows.
    m_drawplane->beginEditing();
    for (const auto &[a, b] : pairs) {
        auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(m_drawplane.get());
        // Both ends are set before the line is added, so the layer receives a complete line.
        line->setOriginObject(a);
        line->setDestionationObject(b);
        m_drawplane->addGraphicsObject(line);
    }
    m_drawplane->endEditing();
    return int(pairs.size());
}

// The counterpart of connect() for a single pair. It refuses without an alert, returning false for
// a missing end, an object with itself, a line as an end, a pair already joined in either
// direction, or a full layer.
bool ChartEditorWindowController::connectObject(const GraphicsObjectPtr &a, const GraphicsObjectPtr &b)
{
    if (!a || !b || a == b || isConnectionLine(a.get()) || isConnectionLine(b.get()))
        return false;
    // No test for missing ends is needed here: a key containing null can't equal that of a and b,
    // which are both set.
    for (const GraphicsObjectPtr &object : m_drawplane->objects()) {
        if (const auto *line = dynamic_cast<const GraphicsConnectionLine *>(object.get());
            line &&
            pairKey(line->originObject().get(), line->destinationObject().get()) == pairKey(a.get(), b.get()))
            return false;
    }
    if (qsizetype(m_drawplane->objects().size()) >= Drawplane::maximumObjectCount)
        return false;
    auto line = GraphicsBaseObject::create<GraphicsConnectionLine>(m_drawplane.get());
    line->setOriginObject(a);
    line->setDestionationObject(b);
    m_drawplane->addGraphicsObject(line);
    return true;
}

void ChartEditorWindowController::saveAsPNG()
{
    m_view->saveAsPNG();
}

void ChartEditorWindowController::saveAsPDF()
{
    m_view->saveAsPDF();
}

void ChartEditorWindowController::openPrintOptions()
{
    // Returns at once, without waiting for the dialog; changes arrive through the checkbox's
    // signal.
    m_printOptionsWindow->open();
}

void ChartEditorWindowController::closePrintOptions()
{
    // Only hides the dialog, so the checkbox keeps its state for the next opening and for saving.
    m_printOptionsWindow->accept();
}

// Carries the checkbox's state to the chart and to the canvas. Without a live chart only the
// canvas is set, and the choice waits in the checkbox until saveChanges() makes a chart.
void ChartEditorWindowController::printToMultiplePagesChanged()
{
    const bool multiple = m_printToMultiplePagesCheckbox->isChecked();
    if (m_savedChart && !m_savedChart->isDeleted() && m_savedChart->printToMultiplePages() != multiple)
        m_savedChart->setPrintToMultiplePages(multiple);
    m_view->setPrintsToMultiplePages(multiple);
    m_view->setShowPageFrames(multiple);
}

// The command is supplied by whoever opens the editor; without one nothing happens.
void ChartEditorWindowController::pageSetup()
{
    if (m_actions.runPageLayout)
        m_actions.runPageLayout(this);
}

// Prefers the document's printing and falls back to the canvas's own when no such action was
// supplied.
void ChartEditorWindowController::print()
{
    if (m_actions.printDocument)
        m_actions.printDocument(this);
    else
        m_view->print();
}

void ChartEditorWindowController::printInfoChanged()
{
    if (m_document && m_view)
        m_view->setPrintInfo(m_document->printInfo());
}

QWidget *ChartEditorWindowController::viewForPrinting() const
{
    return m_view;
}

// Translates the canvas's pagination for the printing interface: Clip stays clip, and any other
// value counts as fit.
ViewForPrinting::Pagination ChartEditorWindowController::horizontalPagination() const
{
    return m_view->horizontalPaginationForPrinting() == GraphicsView::Pagination::Clip ? ClipPagination
                                                                                       : FitPagination;
}

ViewForPrinting::Pagination ChartEditorWindowController::verticalPagination() const
{
    return m_view->verticalPaginationForPrinting() == GraphicsView::Pagination::Clip ? ClipPagination
                                                                                     : FitPagination;
}

// Closing takes two passes. The first is ignored and opens the save sheet; further requests while
// it is open are ignored as well. Only after closeForGood() has set m_closing is the close
// accepted.
void ChartEditorWindowController::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_saveSheet.lock())
        return;
    std::shared_ptr<CustomSaveSheetController> sheet = CustomSaveSheetController::create(savedChartTitle());
    sheet->setMessageText(localizedString(u"_ChartsEditor_SaveMessageText"_s));
    sheet->setInformativeText(localizedString(u"_ChartsEditor_SaveInformativeText"_s));
    // The sheet's callbacks may run after the window has gone, so they hold a guarded pointer and
    // test it first.
    QPointer<ChartEditorWindowController> self(this);
    sheet->setDelegate({[self] {
                            if (self)
                                self->saveChanges();
                        },
                        [self] {
                            if (self)
                                self->discardChanges();
                        },
                        {}});
    // Stored before the sheet opens, so that another close request finds it and doesn't open a
    // second one.
    m_saveSheet = sheet;
    sheet->openSheetForWindow(this);
}

// Writes title and drawing into the chart, inserting one first if the window has none or its chart
// was deleted meanwhile. The name typed into the sheet wins; without a sheet the current title is
// kept.
void ChartEditorWindowController::saveChanges()
{
    std::shared_ptr<CustomSaveSheetController> sheet = m_saveSheet.lock();
    const QString title = sheet ? sheet->saveName() : savedChartTitle();
    // A chart handed over from a pane comes into the document now, with its print option.
    if ((!m_savedChart || m_savedChart->isDeleted()) && m_document) {
        // Takes a deleted chart out of the table of editors before a new one is sought, so that no
        // stale entry stays behind if the insertion fails.
        setSavedChart(nullptr);
        if (ObjectContext *context = m_document->managedObjectContext()) {
            const Result<ManagedObject *> inserted = context->insertNewObject(u"SavedChart"_s);
            setSavedChart(inserted ? dynamic_cast<SavedChart *>(*inserted) : nullptr);
            // Needed for a new chart only: an existing one received the option when the checkbox
            // changed.
            if (m_savedChart)
                m_savedChart->setPrintToMultiplePages(m_printToMultiplePagesCheckbox->isChecked());
        }
    }
    if (m_savedChart) {
        m_savedChart->setTitle(title);
        m_savedChart->setDrawplane(*m_drawplane);
    }
    closeForGood();
}

// The drawing reaches the chart only in saveChanges(), so nothing has to be undone in it here. The
// chart itself is deleted only when the window was told to do so by
// m_deletesSavedChartIfDiscarded.
void ChartEditorWindowController::discardChanges()
{
    if (m_deletesSavedChartIfDiscarded && m_savedChart && !m_savedChart->isDeleted()) {
        if (ObjectContext *context = m_savedChart->context()) {
            // Nothing refuses the deletion: no entity of the model has a deny rule.
            (void)context->deleteObject(m_savedChart);
        }
    }
    setSavedChart(nullptr);
    closeForGood();
}

void ChartEditorWindowController::closeForGood()
{
    // Set before close(), as closeEvent() would otherwise ignore the request and open the save
    // sheet again.
    m_closing = true;
    setSavedChart(nullptr);
    close();
    // Must stay the last step, here and in the callers: the document owns the window and may
    // destroy it in this call, so no member may be used afterwards.
    if (m_document)
        m_document->removeWindowController(this);
}
