/*
 * Builds a pane around a report view, with an options panel and buttons that edit, save or export
 * the page on show. Once nibDidLoad has marked the interface as ready, a changed preference, event
 * selection or history selection calls rebuild, which is empty at this level. showReport is the
 * step that runs a generator and loads its HTML together with its pictures. Editing and saving
 * both pass through insertSavedReport, which makes the stored report from a title, the view's
 * pictures and, when given, the text. Methods that need the report view do nothing while it is
 * missing.
 */
#include "publishing/reports/views/BaseReportFunctionPaneController.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/EventSelectorView.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/CustomSaveSheetController.h"
#include "editing/history/HistoryDatabaseCategorySelectorView.h"
#include "model/FunctionPaneDescription.h"
#include "model/SavedReport.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/BaseReportGenerator.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "publishing/reports/views/ReportEditorWindowController.h"
#include "publishing/reports/views/ReportView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtDebug>

using namespace Qt::StringLiterals;

BaseReportFunctionPaneController::BaseReportFunctionPaneController(
    std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

BaseReportFunctionPaneController::~BaseReportFunctionPaneController() = default;

ReportView *BaseReportFunctionPaneController::reportView() const
{
    return m_reportView;
}

QWidget *BaseReportFunctionPaneController::buildInterface(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    std::optional<PrintInfo> printInfo;
    // Without a path controller or a document the optional stays empty, and the view is made
    // without print settings.
    if (PathPaneContainerController *path = pathPaneContainerController())
        if (PaneDocument *document = path->document())
            printInfo = document->printInfo();
    m_reportView = new ReportView(printInfo, content);
    m_reportView->setObjectName(u"reportView"_s);
    layout->addWidget(m_reportView);

    auto *options = new QWidget(content);
    options->setObjectName(u"optionsView"_s);
    auto *optionsLayout = new QVBoxLayout(options);
    auto *form = new QFormLayout;
    optionsLayout->addLayout(form);
    addOptions(form);
    // The event and the history selectors side by side, so that the bubble stays within the window.
    auto *selectors = new QHBoxLayout;
    optionsLayout->addLayout(selectors, 1);
    if (usesEventSelector()) {
        auto *events = new EventSelectorView(options);
        events->setUsesAllEventsAsStandard(true);
        selectors->addWidget(events, 1);
        setEventSelectorView(events);
    }
    if (usesHistorySelector()) {
        auto *history = new HistoryDatabaseCategorySelectorView(options);
        selectors->addWidget(history, 1);
        setHistoryCategorySelectorView(history);
    }
    const bool selectorsShown = usesEventSelector() || usesHistorySelector();
    // adjustSize comes first so that the maximums below see the size the controls need. The width
    // is at least 640 with a history selector, 340 with an event selector alone and 260 with
    // neither: controls that need 400 keep 400 beside an event selector but get 640 with a history
    // selector. The height has a floor of 440 only when a selector is shown.
    options->adjustSize();
    options->resize(std::max(options->width(), usesHistorySelector() ? 640
                                               : selectorsShown      ? 340
                                                                     : 260),
                    selectorsShown ? std::max(options->height(), 440) : options->height());
    options->hide();
    // With no option row and no selector, the panel stays a hidden child of content and is not
    // offered as the options view.
    if (form->rowCount() > 0 || selectorsShown)
        setOptionsView(options);
    return content;
}

void BaseReportFunctionPaneController::addOptions(QFormLayout *) {}

void BaseReportFunctionPaneController::addCheckBox(QFormLayout *form, const QString &key,
                                                   const QString &titleKey)
{
    auto *box = new QCheckBox(localizedString(titleKey));
    box->setObjectName(key);
    // The stored value is set before the signal is connected, so building the control does not
    // write the preference back. The spin box and the pop-up keep the same order.
    box->setChecked(valueForKey(key).toBool());
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setValueForKey(on, key); });
    form->addRow(box);
}

void BaseReportFunctionPaneController::addSpinBox(QFormLayout *form, const QString &key,
                                                  const QString &titleKey, int minimum, int maximum)
{
    auto *box = new QSpinBox;
    box->setObjectName(key);
    // The range must come before the value: a spin box starts with 0 to 99 and cuts what lies
    // outside, so a stored 150 with a maximum of 200 would be shown as 99.
    box->setRange(minimum, maximum);
    box->setValue(valueForKey(key).toInt());
    connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { setValueForKey(value, key); });
    form->addRow(localizedString(titleKey), box);
}

void BaseReportFunctionPaneController::addPopUp(QFormLayout *form, const QString &key,
                                                const QString &titleKey, const QStringList &itemKeys)
{
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    for (const QString &item : itemKeys)
        menu->addItem(localizedString(item));
    // The preference holds the item's index, not its text, so reordering itemKeys changes what
    // stored values mean. An index outside the list is pulled to the nearest end: with three items
    // a stored 7 selects 2 and a stored -1 selects 0. itemKeys must not be empty, as the upper
    // bound would then be -1, below the lower one.
    menu->setCurrentIndex(std::clamp(valueForKey(key).toInt(), 0, int(itemKeys.size()) - 1));
    connect(menu, &QComboBox::currentIndexChanged, this,
            [this, key](int index) { setValueForKey(index, key); });
    form->addRow(localizedString(titleKey), menu);
}

void BaseReportFunctionPaneController::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    // Set only after the base class has finished, so changes reported while the interface is
    // loading start no rebuild, and the first report comes from the single call below.
    m_interfaceReady = true;
    rebuild();
}

void BaseReportFunctionPaneController::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    if (m_interfaceReady)
        rebuild();
}

void BaseReportFunctionPaneController::eventSelectorChanged()
{
    if (m_interfaceReady)
        rebuild();
}

void BaseReportFunctionPaneController::historyCategorySelectorChanged()
{
    if (m_interfaceReady)
        rebuild();
}

void BaseReportFunctionPaneController::rebuild() {}

QWidget *BaseReportFunctionPaneController::viewForPrinting() const
{
    return m_reportView;
}

QWidget *BaseReportFunctionPaneController::mainContentView() const
{
    return m_reportView;
}

void BaseReportFunctionPaneController::populateBottomButtonBar(ButtonBar *bar)
{
    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    m_editReportButton = new ButtonBarButton(
        Images::imageNamed(u"EditGraphicsButton.png"_s),
        localizedString(u"_BaseReportFunctionPaneController_EditReportButtonToolTip"_s),
        [this] { editReport(); }, 24);
    m_editReportButton->setObjectName(u"editReportButton"_s);
    bar->addView(m_editReportButton, true, false);
    m_saveReportButton = new ButtonBarButton(
        Images::imageNamed(u"SaveToHardDiskButton.png"_s),
        localizedString(u"_BaseReportFunctionPaneController_SaveReportButtonToolTip"_s),
        [this] { saveReport(); }, 24);
    m_saveReportButton->setObjectName(u"saveReportButton"_s);
    bar->addView(m_saveReportButton, true, false);
    bar->addEmtpySpace(30, false);
    // The view pointer is captured when the bar is filled, so this button works on the view that
    // exists by then; the edit and save buttons go through this and read m_reportView when
    // clicked.
    m_saveAsHTMLReportButton = new ButtonBarButton(
        Images::imageNamed(u"SaveAsHTMLIcon.png"_s),
        localizedString(u"_BaseReportFunctionPaneController_SaveAsHTMLButtonToolTip"_s),
        [view = m_reportView] {
            if (view)
                view->saveAsHTML();
        },
        28);
    m_saveAsHTMLReportButton->setObjectName(u"saveAsHTMLReportButton"_s);
    bar->addView(m_saveAsHTMLReportButton, true, false);
}

QString BaseReportFunctionPaneController::paneDisplayName() const
{
    const FunctionPaneClass *paneClass =
        FunctionPaneRegistry::classNamed(functionPaneDescription()->functionPaneName());
    // Empty when the registry does not know the pane's name or its class supplies no name
    // function. The result also serves as the default title of saved reports.
    return paneClass && paneClass->displayNameWithDescription
               ? paneClass->displayNameWithDescription(*functionPaneDescription())
               : QString();
}

ObjectContext *BaseReportFunctionPaneController::reportContext() const
{
    return functionPaneDescription()->managedObjectContext();
}

void BaseReportFunctionPaneController::insertSavedReport(const QString &title, const QString &html,
                                                         const std::function<void(SavedReport *)> &then)
{
    ObjectContext *context = reportContext();
    if (!context || !m_reportView)
        return;
    Result<ManagedObject *> inserted = context->insertNewObject(u"SavedReport"_s);
    auto *report = inserted ? dynamic_cast<SavedReport *>(*inserted) : nullptr;
    if (!report) {
        qWarning().noquote() << "Saved report not made:" << (inserted ? u"not a report"_s : inserted.error());
        return;
    }
    report->setTitle(title);
    // The HTML refers to its pictures by address only, so the store has to be saved beside it.
    if (const std::shared_ptr<ReportViewDataProvider> &store = m_reportView->dataProvider())
        report->setDataProviderData(store->providerAsData());
    // Null and empty differ here: a null text, as editReport passes, leaves the report's HTML
    // unset, while an empty page is stored as it is.
    if (!html.isNull())
        report->setHTMLString(html);
    if (then)
        then(report);
}

void BaseReportFunctionPaneController::editReport()
{
    if (!m_reportView)
        return;
    PaneDocument *document =
        pathPaneContainerController() ? pathPaneContainerController()->document() : nullptr;
    if (!document)
        return;
    // The text goes into the saved report only when the user saves in the editor.
    insertSavedReport(paneDisplayName(), QString(), [this, document](SavedReport *report) {
        QWidget *window = document->newReportEditorForHTMLString(m_reportView->loadedHTMLString(), report);
        // The report already exists in the context with title and pictures but no text, so the
        // editor is told to delete it if the user discards the edit; otherwise an entry without a
        // page would remain.
        if (auto *editor = qobject_cast<ReportEditorWindowController *>(window))
            editor->setDeletesSavedChartIfDiscarded(true);
        else if (reportContext())
            (void)reportContext()->deleteObject(
                report); // no editor: keep nothing behind; no deny rule refuses
    });
}

void BaseReportFunctionPaneController::saveReport()
{
    std::shared_ptr<CustomSaveSheetController> sheet = CustomSaveSheetController::create(paneDisplayName());
    sheet->setMessageText(localizedString(u"_ReportEditor_SaveMessageText"_s));
    sheet->setInformativeText(localizedString(u"_ReportEditor_SaveInformativeText"_s));
    sheet->setDiscardButtonHidden(true);
    // The sheet's callback may run after the pane is gone, so it checks a QPointer instead of
    // using this directly.
    QPointer<BaseReportFunctionPaneController> self(this);
    sheet->setDelegate({[self] {
                            if (self)
                                self->saveChanges();
                        },
                        {},
                        {}});
    m_saveSheet = sheet;
    sheet->openSheetForWindow(contentView() ? contentView()->window() : nullptr);
}

void BaseReportFunctionPaneController::saveChanges()
{
    // The sheet is held weakly: while it lives, the name entered there is used, otherwise the
    // report gets the pane's display name.
    std::shared_ptr<CustomSaveSheetController> sheet = m_saveSheet.lock();
    const QString name = sheet ? sheet->saveName() : paneDisplayName();
    if (!m_reportView)
        return;
    insertSavedReport(name, m_reportView->loadedHTMLString(), {});
}

QVariantMap BaseReportFunctionPaneController::optionValues(const QStringList &keys) const
{
    QVariantMap values;
    for (const QString &key : keys)
        values.insert(key, valueForKey(key));
    return values;
}

void BaseReportFunctionPaneController::showReport(BaseReportGenerator &generator,
                                                  const QVariantMap &description)
{
    if (!m_reportView)
        return;
    // The page must be generated before the store is handed over, since the generator adds the
    // pictures while it writes. The view then gets the HTML together with the store its addresses
    // refer to.
    const QString html = generator.generatePageWithDescription(description);
    m_reportView->setHTMLString(html, generator.dataProvider());
}
