/*
 * Shows the stored web site settings in a form built in code, takes the edits back and passes them
 * on to the next publishing pane. buildInterface makes the controls empty; nibDidLoad then fills
 * the lists, completes the stored map with defaults and shows it, so it has to run second. From
 * then on m_settings is the working copy: openSavePane and the destructor read the controls into
 * it and store it. List rows and combo box entries stand for indexes into m_themes, m_charts and
 * m_localizations, so those lists must keep their order while the pane is open.
 */
#include "publishing/website/views/WebSitePane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "model/FunctionPaneDescription.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Pairs a settings key with the localization key of its label. The settings key also becomes the
// object name of the control, so renaming one changes both what is stored and how the control is
// found.
struct Flag {
    const char *key;
    const char *labelKey;
};

// The check boxes, in the order they show; "showPersonCharts" is an integer setting shown as one.
const Flag flags[] = {
    {"showCreationDate", "_WebSitePane_Properties_ShowCreationDate"},
    {"exportGraphicsViews", "_WebSitePane_Properties_ExportGraphicsViews"},
    {"exportGedcomFile", "_WebSitePane_Properties_ExportGedcomFile"},
    {"hideLivingPersonDetails", "_WebSitePane_Properties_HideLivingPersonDetails"},
    {"exportMedia", "_WebSitePane_Properties_ExportMedia"},
    {"showPersonCharts", "_WebSitePane_Properties_ShowPersonCharts"},
    {"showKinshipReports", "_WebSitePane_Properties_ShowKinshipReports"},
    {"showAdvertisment", "_WebSitePane_Properties_ShowAdvertisment"},
    {"showHistory", "_WebSitePane_Properties_ShowHistory"},
};

// The text fields reuse Flag for its two keys only. They have no defaults: a missing entry simply
// shows as an empty field.
const Flag contactFields[] = {
    {"contactInformationName", "_WebSitePane_Properties_ContactName"},
    {"contactInformationEmail", "_WebSitePane_Properties_ContactEmail"},
    {"contactInformationTelephone", "_WebSitePane_Properties_ContactTelephone"},
};

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

constexpr QSize themeIconSize(120, 90);
constexpr QSize chartIconSize(96, 96);

} // namespace

WebSitePane::WebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
    // The document's identity is taken now: a pane keeps the settings it was opened with.
    if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
        m_documentIdentity = context->storeIdentifier();
}

WebSitePane::~WebSitePane()
{
    // A pane that was never shown has an empty m_settings, and storing that would wipe what the
    // document already has. The call belongs in this destructor because the members and the key
    // overrides of this class are gone once the base destructor runs.
    if (m_loaded)
        storeSettings();
}

QString WebSitePane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    // A missing attribute reads as an empty string and gives the pane's own name. A given one goes
    // through localizedString as well, so it may be a localization key.
    const QString name = description.localFunctionPaneAttributes().value(u"nameForPathPane"_s).toString();
    return localizedString(name.isEmpty() ? u"_WebSitePaneName"_s : name);
}

QImage WebSitePane::displayIconWithDescription(const FunctionPaneDescription &description)
{
    const QString icon = description.localFunctionPaneAttributes().value(u"iconForPathPane"_s).toString();
    return Images::imageNamed(icon.isEmpty() ? u"MediaAddURLIcon.png"_s : icon);
}

QVariantMap WebSitePane::settingsWithDefaults(const QVariantMap &stored)
{
    QVariantMap settings = stored;
    const std::pair<const char *, QVariant> defaults[] = {
        {"showCreationDate", true},   {"exportGraphicsViews", true},
        {"exportGedcomFile", false},  {"hideLivingPersonDetails", false},
        {"exportMedia", true},        {"showPersonCharts", qint64(1)},
        {"showKinshipReports", true}, {"showAdvertisment", true},
        {"showHistory", true},        {"title", localizedString(u"_WebSitePane_Properties_DefaultTitle"_s)},
    };
    // Only absence counts, not the value: a stored showHistory of false or an emptied title stays
    // as it is, while a map without exportMedia gains true.
    for (const auto &[key, value] : defaults)
        if (!settings.contains(QString::fromLatin1(key)))
            settings.insert(QString::fromLatin1(key), value);
    return settings;
}

QString WebSitePane::globalKeyForKey(const QString &key) const
{
    // Without a store there is no identity to tell documents apart, so the base class's key is
    // used.
    if (m_documentIdentity.isEmpty())
        return BaseFunctionPaneController::globalKeyForKey(key);
    // The three-argument arg fills all the places in one pass, so a percent sign inside the
    // identity or the key is not taken for a place marker.
    return u"%1_%2_%3"_s.arg(m_documentIdentity, nameForSavingPreferences(), key);
}

QVariant WebSitePane::defaultValueForKey(const QString &key) const
{
    // An empty map rather than an invalid value: the single defaults are filled in later by
    // settingsWithDefaults, which keeps them out of the stored setting until the pane stores it.
    if (key == webSitePropertiesKey())
        return QVariantMap();
    return BaseFunctionPaneController::defaultValueForKey(key);
}

QWidget *WebSitePane::buildInterface(const QString &)
{
    // The content has no parent yet and goes to the caller; the controls made below are its
    // descendants and die with it, while the member pointers to them are not reset.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(30, 20, 30, 20);
    layout->setSpacing(14);

    auto *themesBox = new QGroupBox(text("_WebSitePane_ThemesHeadline"), content);
    auto *themesLayout = new QVBoxLayout(themesBox);
    m_themesList = new QListWidget(themesBox);
    m_themesList->setObjectName(u"themes"_s);
    m_themesList->setViewMode(QListView::IconMode);
    m_themesList->setFlow(QListView::LeftToRight);
    // One row that scrolls sideways: the cells are 160 by 130 (icon plus 40 each way), and the
    // fixed height of 150 leaves no room for a second row.
    m_themesList->setWrapping(false);
    m_themesList->setIconSize(themeIconSize);
    m_themesList->setGridSize(themeIconSize + QSize(40, 40));
    m_themesList->setMovement(QListView::Static);
    m_themesList->setFixedHeight(themeIconSize.height() + 60);
    m_themesList->setSelectionMode(QAbstractItemView::SingleSelection);
    themesLayout->addWidget(m_themesList);
    layout->addWidget(themesBox);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_languagesButton = new QComboBox(content);
    m_languagesButton->setObjectName(u"languages"_s);
    form->addRow(text("_WebSitePane_LanguageLabel"), m_languagesButton);
    m_title = new QLineEdit(content);
    m_title->setObjectName(u"title"_s);
    form->addRow(text("_WebSitePane_Properties_Title"), m_title);
    layout->addLayout(form);

    auto *optionsBox = new QGroupBox(text("_WebSitePane_OptionsHeadline"), content);
    auto *optionsLayout = new QGridLayout(optionsBox);
    int index = 0;
    for (const Flag &flag : flags) {
        auto *box = new QCheckBox(text(flag.labelKey), optionsBox);
        box->setObjectName(QString::fromLatin1(flag.key));
        // Two columns filled row by row: the fifth box (index 4) lands in row 2, column 0, and the
        // ninth stands alone in row 4.
        optionsLayout->addWidget(box, index / 2, index % 2);
        m_flags.append({QString::fromLatin1(flag.key), box});
        ++index;
    }
    layout->addWidget(optionsBox);

    auto *rootPageBox = new QGroupBox(text("_WebSitePane_RootPageHeadline"), content);
    auto *rootPageForm = new QFormLayout(rootPageBox);
    m_comment = new QPlainTextEdit(rootPageBox);
    m_comment->setObjectName(u"commentOnRootPage"_s);
    // Tab moves on to the contact fields instead of putting a tab character into the comment.
    m_comment->setTabChangesFocus(true);
    m_comment->setFixedHeight(70);
    rootPageForm->addRow(text("_WebSitePane_Properties_Comment"), m_comment);
    for (const Flag &field : contactFields) {
        auto *edit = new QLineEdit(rootPageBox);
        edit->setObjectName(QString::fromLatin1(field.key));
        rootPageForm->addRow(text(field.labelKey), edit);
        m_contactFields.append({QString::fromLatin1(field.key), edit});
    }
    layout->addWidget(rootPageBox);

    auto *chartsBox = new QGroupBox(text("_WebSitePane_ChartsHeadline"), content);
    auto *chartsLayout = new QVBoxLayout(chartsBox);
    m_chartsList = new QListWidget(chartsBox);
    m_chartsList->setObjectName(u"charts"_s);
    m_chartsList->setIconSize(chartIconSize);
    m_chartsList->setMinimumHeight(chartIconSize.height() + 16);
    chartsLayout->addWidget(m_chartsList);
    auto *noCharts = new QLabel(text("_WebSitePane_NoCharts"), chartsBox);
    noCharts->setObjectName(u"noCharts"_s);
    chartsLayout->addWidget(noCharts);
    layout->addWidget(chartsBox);
    layout->addStretch(1);
    return content;
}

void WebSitePane::nibDidLoad()
{
    // The width follows the scroll area less 16 but never falls below 560: an area of 700 gives
    // 684, one of 500 still gives 560.
    if (scrollContainerView() && contentView())
        contentView()->setMinimumWidth(std::max(scrollContainerView()->width() - 16, 560));
    BaseFunctionPaneController::nibDidLoad();
    const QVariantMap stored = valueForKey(webSitePropertiesKey()).toMap();

    // Themes, the stored one selected, else the first.
    m_themes = WebSiteTheme::allThemes();
    // Stays -1 when there are no themes, so no row is selected and openSavePane returns early.
    int selected = m_themes.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < m_themes.size(); ++i) {
        const WebSiteTheme &theme = m_themes.at(i);
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(theme.thumbnail())), theme.localizedName(),
                                         m_themesList);
        item->setToolTip(theme.localizedName());
        if (theme.path() == stored.value(WebSiteExport::themePathKey()).toString())
            selected = int(i);
    }
    if (selected >= 0)
        m_themesList->setCurrentRow(selected);

    // Saved charts, all ticked.
    m_charts.clear();
    if (ObjectContext *context = functionPaneDescription()->managedObjectContext())
        if (Result<QList<ManagedObject *>> fetched =
                context->executeFetchRequest(FetchRequest(u"SavedChart"_s)))
            for (ManagedObject *object : *fetched)
                if (auto *chart = dynamic_cast<SavedChart *>(object))
                    m_charts.append(WebSiteChart(chart));
    // Rows are added in the order of m_charts, so a row number is also the chart's index. The
    // ticks set here are not passed on to the charts, so a WebSiteChart has to start out active to
    // agree with its row.
    for (const WebSiteChart &chart : m_charts) {
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(chart.thumbnail())),
                                         chart.savedChart()->title(), m_chartsList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Connected after the rows are filled, as setting flags and check states also emits
    // itemChanged. The ticks live in m_charts only and are not stored, so each newly opened pane
    // starts with all of them set.
    connect(m_chartsList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = m_chartsList->row(item);
        if (row >= 0 && row < m_charts.size())
            m_charts[row].setActive(item->checkState() == Qt::Checked);
    });
    m_chartsList->setVisible(!m_charts.isEmpty());
    if (auto *noCharts = contentView()->findChild<QLabel *>(u"noCharts"_s))
        noCharts->setVisible(m_charts.isEmpty());

    // Languages, the stored one selected when the program has it, else the running one.
    m_localizations = availableLocalizations();
    QString language = stored.value(WebSiteExport::localizationKey()).toString();
    if (!m_localizations.contains(language))
        language = runningLocalization();
    // Each entry carries its index in m_localizations as data, which openSavePane turns back into
    // the language code.
    for (qsizetype i = 0; i < m_localizations.size(); ++i)
        m_languagesButton->addItem(localizationDisplayName(m_localizations.at(i)), int(i));
    // indexOf gives -1 when the running language is not offered either; the first entry is then
    // chosen.
    m_languagesButton->setCurrentIndex(int(std::max<qsizetype>(0, m_localizations.indexOf(language))));

    m_settings = settingsWithDefaults(stored);
    showSettings();
    // Set last: before this point the controls are still blank, and storing them would overwrite
    // the document's settings.
    m_loaded = true;
}

void WebSitePane::contentViewDidAddToSuperView()
{
    BaseFunctionPaneController::contentViewDidAddToSuperView();
    // Lets the scroll area stretch the content to its own size; the minimum width set in
    // nibDidLoad still holds, so a narrow area scrolls instead of squeezing the form.
    if (QScrollArea *scroll = scrollContainerView())
        scroll->setWidgetResizable(true);
}

void WebSitePane::populateBottomButtonBar(ButtonBar *bar)
{
    m_saveButton = new QPushButton(text("_WebSitePane_NextButton"));
    m_saveButton->setObjectName(u"nextButton"_s);
    // A rounded bezel draws inside its 24-point frame; this style fills the whole frame, so the
    // button is as tall as the bezel would look, clear of the bar's edges. Points are pixels.
    m_saveButton->setFixedSize(150, 22);
    QFont font = m_saveButton->font();
    font.setPixelSize(13);
    m_saveButton->setFont(font);
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { openSavePane(); });
    bar->addView(m_saveButton, false, true);
}

void WebSitePane::showSettings()
{
    m_title->setText(m_settings.value(WebSiteExport::titleKey()).toString());
    for (const auto &[key, box] : m_flags)
        box->setChecked(m_settings.value(key).toInt() != 0);
    m_comment->setPlainText(m_settings.value(WebSiteExport::commentOnRootPageKey()).toString());
    for (const auto &[key, edit] : m_contactFields)
        edit->setText(m_settings.value(key).toString());
    // Without a theme there is nothing to write the site with.
    if (m_saveButton)
        m_saveButton->setEnabled(!m_themes.isEmpty());
}

void WebSitePane::takeSettingsFromControls()
{
    // A window that went first took the controls with it: the settings hold their last state.
    if (!m_title || !contentView())
        return;
    // The title is kept even when empty, unlike the comment and contact fields below. Were it
    // removed, settingsWithDefaults would bring the default title back the next time.
    m_settings.insert(WebSiteExport::titleKey(), m_title->text());
    for (const auto &[key, box] : m_flags) {
        // The person charts keep their integer setting; the others are flags.
        if (key == u"showPersonCharts"_s)
            m_settings.insert(key, qint64(box->isChecked() ? 1 : 0));
        else
            m_settings.insert(key, box->isChecked());
    }
    const QString comment = m_comment->toPlainText();
    // An empty comment is stored as no entry at all, so the map given to the next pane holds the
    // key only when there is text.
    if (comment.isEmpty())
        m_settings.remove(WebSiteExport::commentOnRootPageKey());
    else
        m_settings.insert(WebSiteExport::commentOnRootPageKey(), comment);
    for (const auto &[key, edit] : m_contactFields) {
        if (edit->text().isEmpty())
            m_settings.remove(key);
        else
            m_settings.insert(key, edit->text());
    }
}

void WebSitePane::storeSettings()
{
    // Keys without a control here, such as the theme path and the language, pass through unchanged
    // from the stored map.
    takeSettingsFromControls();
    setValueForKey(m_settings, webSitePropertiesKey());
}

void WebSitePane::openSavePane()
{
    // The button may be enabled while no theme exists, so the row is checked here too; without one
    // nothing is stored and no pane follows.
    const int themeRow = m_themesList ? m_themesList->currentRow() : -1;
    if (themeRow < 0 || themeRow >= m_themes.size())
        return;
    m_settings.insert(WebSiteExport::themePathKey(), m_themes.at(themeRow).path());
    // An empty combo box has invalid data, which reads as 0; the size check then rejects it, as no
    // index is below 0 entries.
    const int language = m_languagesButton->currentData().toInt();
    if (language >= 0 && language < m_localizations.size())
        m_settings.insert(WebSiteExport::localizationKey(), m_localizations.at(language));
    // Theme and language go into m_settings before this call so that they are stored as well. The
    // charts are added afterwards, to the copy only, which keeps objects of the document out of
    // the stored settings.
    storeSettings();
    QVariantMap description = m_settings;
    QVariantList charts;
    for (const WebSiteChart &chart : m_charts)
        if (chart.active())
            charts.append(KeyValueCoding::toVariant(chart.savedChart()));
    description.insert(WebSiteExport::graphicsViewsToExportKey(), charts);

    const QVariantMap &attributes = functionPaneDescription()->localFunctionPaneAttributes();
    auto next = FunctionPaneDescription::create(attributes.value(followUpPaneClassNameKey()).toString(),
                                                functionPaneDescription()->managedObjectContext());
    // Copied only when present, so the next pane can tell a missing value from an empty one.
    for (const char *key : {"loginName", "loginPassword", "treeName"})
        if (attributes.contains(QString::fromLatin1(key)))
            next->localFunctionPaneAttributes().insert(QString::fromLatin1(key),
                                                       attributes.value(QString::fromLatin1(key)));
    next->localFunctionPaneAttributes().insert(webSiteDescriptionKey(), description);
    if (PathPaneContainerController *container = pathPaneContainerController())
        container->appendFunctionPaneWithFunctionPaneDescription(next);
}
