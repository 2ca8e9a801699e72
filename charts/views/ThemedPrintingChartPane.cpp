/*
 * Shows a person's ancestors on a themed sheet, as a page of the document's paper size that can be
 * printed. The two pop-ups store only a preference; preferenceValueForKeyHasBeenChanged() then
 * calls rebuild(), which makes a new module from the stored values and gives it to the view. Paper
 * changes take a shorter path: the PrintInfoChanged notification leads to layOutPage(), which
 * resizes and centres the page and keeps the module. buildInterface() has to come before
 * nibDidLoad(), since the build steps return early while their widgets are missing.
 */
#include "charts/views/ThemedPrintingChartPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "charts/views/ChartPaneObjects.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Resources.h"
#include "platform/images/Images.h"

#include <QDir>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString selectedStyleKey = u"SelectedStyleName"_s;
const QString selectedBoxKey = u"SelectedBox"_s;

// One override shared by all panes. It is returned by reference so that setStylesFolder() can
// write through it, and it is made at the first call, so it can be set before any pane exists.
QString &stylesFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

ThemedPrintingChartPane::ThemedPrintingChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

ThemedPrintingChartPane::~ThemedPrintingChartPane()
{
    // The observer's callback captures this pane, so it must be gone before the pane is. Zero
    // means that buildInterface() never registered one.
    if (m_printInfoObserver)
        NotificationCenter::defaultCenter().removeObserver(m_printInfoObserver);
}

QString ThemedPrintingChartPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_ThemendPrintingChartPaneName"_s);
}

QImage ThemedPrintingChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"ThemedChartListIcon.png"_s);
}

QString ThemedPrintingChartPane::nibName() const
{
    return u"ThemedPrintingChartPane.nib"_s;
}

QString ThemedPrintingChartPane::stylesFolder()
{
    // An empty override stands for the folder in the resources, so setting an empty path brings
    // that folder back.
    const QString &folder = stylesFolderOverride();
    return folder.isEmpty() ? QDir(Resources::resourceDirectory()).filePath(u"ThemedPrintingStyles"_s)
                            : folder;
}

void ThemedPrintingChartPane::setStylesFolder(const QString &folder)
{
    stylesFolderOverride() = folder;
}

Person *ThemedPrintingChartPane::personObject() const
{
    return chartObjectIn<Person>(*functionPaneDescription(), u"personObject"_s);
}

QWidget *ThemedPrintingChartPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    content->setObjectName(u"themedPrintingChartContent"_s);
    auto *column = new QVBoxLayout(content);
    auto *controls = new QHBoxLayout;
    column->addLayout(controls);
    m_stylesPopUpButton = new QComboBox;
    m_stylesPopUpButton->setObjectName(u"stylesPopUpButton"_s);
    m_boxesPopUpButton = new QComboBox;
    m_boxesPopUpButton->setObjectName(u"boxesPopUpButton"_s);
    controls->addWidget(new QLabel(localizedString(u"_ThemedPrintingChartPane_StyleLabel"_s)));
    controls->addWidget(m_stylesPopUpButton);
    controls->addSpacing(20);
    controls->addWidget(new QLabel(localizedString(u"_ThemedPrintingChartPane_BoxLabel"_s)));
    controls->addWidget(m_boxesPopUpButton);
    controls->addStretch();

    // The frame gives the page room around it; the page carries a shadow.
    m_frame = new QWidget;
    m_frame->setObjectName(u"themedPrintingChartFrame"_s);
    m_view = new ThemedPrintingChartView(m_frame);
    auto *shadow = new QGraphicsDropShadowEffect(m_view);
    shadow->setColor(Qt::black);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(15);
    m_view->setGraphicsEffect(shadow);
    column->addWidget(m_frame, 1);
    // The filter watches the content rather than the frame: layOutPage() changes the frame's
    // minimum size itself.
    content->installEventFilter(this);

    // The activated signal comes only from a choice by the user, not from setCurrentIndex(), so
    // filling the pop-ups never writes a preference.
    connect(m_stylesPopUpButton, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_styles.size())
            setValueForKey(m_styles[index].name, selectedStyleKey);
    });
    connect(m_boxesPopUpButton, &QComboBox::activated, this,
            [this] { setValueForKey(m_boxesPopUpButton->currentData().toInt(), selectedBoxKey); });
    m_printInfoObserver = NotificationCenter::defaultCenter().addObserver(
        u"PrintInfoChanged"_s, nullptr, [this](const Notification &) { layOutPage(); });
    return content;
}

void ThemedPrintingChartPane::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    // The styles come first because rebuild() picks its style out of m_styles.
    buildStyles();
    buildBoxes();
    rebuild();
}

void ThemedPrintingChartPane::buildStyles()
{
    m_styles = ThemedPrintStyles::stylesInFolder(stylesFolder());
    if (!m_stylesPopUpButton)
        return;
    // Clearing and filling move the current index; the blocker keeps those steps from being
    // signalled.
    const QSignalBlocker blocker(m_stylesPopUpButton);
    m_stylesPopUpButton->clear();
    for (qsizetype i = 0; i < m_styles.size(); ++i)
        m_stylesPopUpButton->addItem(localizedString(m_styles[i].name), int(i));
    m_stylesPopUpButton->setEnabled(!m_styles.isEmpty());
    // Without styles the pop-up shows no selection, and no name is looked up in an empty list.
    m_stylesPopUpButton->setCurrentIndex(
        m_styles.isEmpty()
            ? -1
            : ThemedPrintStyles::indexOfStyleNamed(m_styles, valueForKey(selectedStyleKey).toString()));
}

void ThemedPrintingChartPane::buildBoxes()
{
    if (!m_boxesPopUpButton)
        return;
    const QSignalBlocker blocker(m_boxesPopUpButton);
    m_boxesPopUpButton->clear();
    m_boxesPopUpButton->addItem(WhiteThemedPrintingChartBox::name(), 0);
    m_boxesPopUpButton->addItem(BlackThemedPrintingChartBox::name(), 1);
    // A stored value other than 1, or none at all, selects white. rebuild() makes the same test,
    // so the pop-up and the drawn cards agree.
    m_boxesPopUpButton->setCurrentIndex(valueForKey(selectedBoxKey).toInt() == 1 ? 1 : 0);
}

void ThemedPrintingChartPane::rebuild()
{
    if (!m_view)
        return;
    // Stays null when there are no styles or the chosen one gives no module; the view then gets
    // null in place of its old sheet.
    std::unique_ptr<BaseThemedPrintChartModule> module;
    if (!m_styles.isEmpty()) {
        const int index =
            ThemedPrintStyles::indexOfStyleNamed(m_styles, valueForKey(selectedStyleKey).toString());
        ThemedBoxFactory factory;
        if (valueForKey(selectedBoxKey).toInt() == 1)
            factory = [](const Person *person, const QRectF &rect) {
                return std::make_unique<BlackThemedPrintingChartBox>(person, rect);
            };
        else
            factory = [](const Person *person, const QRectF &rect) {
                return std::make_unique<WhiteThemedPrintingChartBox>(person, rect);
            };
        // The index is used unchecked: the list is not empty here, and indexOfStyleNamed() has to
        // answer a position within it for an unknown name too.
        module = BaseThemedPrintChartModule::moduleForStyle(m_styles[index].path, personObject(),
                                                            std::move(factory));
        if (module)
            module->rebuild();
    }
    // The view takes ownership, after the boxes have been laid out.
    m_view->setModule(std::move(module));
    layOutPage();
}

void ThemedPrintingChartPane::layOutPage()
{
    if (!m_view || !m_frame)
        return;
    PathPaneContainerController *container = pathPaneContainerController();
    PaneDocument *document = container ? container->document() : nullptr;
    // Without a container or document the page takes the paper of a default PrintInfo.
    const PrintInfo info = document ? document->printInfo() : PrintInfo();
    const QSizeF paper = info.pageLayout.fullRectPoints().size();
    m_view->setPaperSize(paper);
    // Leaves at least 16 points around the page: paper of 595 by 842 gives a frame of at least 627
    // by 874, with the page at (16, 16).
    m_frame->setMinimumSize(int(paper.width()) + 32, int(paper.height()) + 32);
    // The layout may not have applied the new minimum yet, so the larger of the present size and
    // the minimum is used for centring.
    const QSize frame = m_frame->size().expandedTo(m_frame->minimumSize());
    m_view->move((frame.width() - m_view->width()) / 2, (frame.height() - m_view->height()) / 2);
}

bool ThemedPrintingChartPane::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the content handles it, when the frame still has its old
    // size. Queuing the call lets the layout place the frame first.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(
            this, [this] { layOutPage(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void ThemedPrintingChartPane::toggleLandscape()
{
    PathPaneContainerController *container = pathPaneContainerController();
    PaneDocument *document = container ? container->document() : nullptr;
    if (!document)
        return;
    // Only a copy is turned and handed back to the document; the page itself follows in
    // layOutPage() when PrintInfoChanged arrives.
    PrintInfo info = document->printInfo();
    info.pageLayout.setOrientation(info.pageLayout.orientation() == QPageLayout::Portrait
                                       ? QPageLayout::Landscape
                                       : QPageLayout::Portrait);
    document->setPrintInfo(info);
}

void ThemedPrintingChartPane::populateBottomButtonBar(ButtonBar *bar)
{
    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    auto *button = new ButtonBarButton(
        Images::imageNamed(u"FlipPageOrientationButton.png"_s), QString(), [this] { toggleLandscape(); }, 20);
    button->setObjectName(u"landscapeToggleButton"_s);
    button->setToolTip(localizedString(u"_ThemedPrintingChartPane_LandscapeToggleButtonTooltip"_s));
    bar->addView(button, false, true);
    m_landscapeToggleButton = button;
}

void ThemedPrintingChartPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    // Runs for every key, not just the style and the box, so a change to another setting also
    // gives new boxes.
    rebuild();
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

QWidget *ThemedPrintingChartPane::viewForPrinting() const
{
    // The page alone is printed, without the frame around it; null until the interface is built.
    return m_view;
}
