/*
 * Hosts the media grid in a scroll area, builds the form of its options and puts a spinner in the
 * bottom bar. The form's controls write preferences under their keys, and the notice of a changed
 * preference rebuilds the tiles. The grid view is created and given its pane in buildInterface(),
 * and nibDidLoad() then fills it for the first time. When the content leaves its window the view
 * is told; when it returns, a view that has lost its pane is attached again and resumes loading.
 */
#include "editing/media/MediaBrowserPane.h"

#include "app/panes/ButtonBar.h"
#include "editing/media/MediaBrowserView.h"
#include "editing/media/MediaEditing.h"
#include "model/FunctionPaneDescription.h"
#include "platform/images/Images.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The preferences that are on by default. A new check box that should start ticked has to be
// listed here, or it gets the base class's default.
const QStringList switchKeys = {u"showPersons"_s, u"showFamilies"_s,       u"showEvents"_s,
                                u"showSources"_s, u"showPictures"_s,       u"showVideo"_s,
                                u"showAudio"_s,   u"onlyShowAssignments"_s};

} // namespace

// The spinner.

MediaBrowserPane_ProgressIndicator::MediaBrowserPane_ProgressIndicator(QWidget *parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    hide(); // not shown while stopped
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms each make a turn in 600 ms; the remainder keeps the
        // angle between 0 and 330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

// Starts are not counted: a second start only restarts the timer, and one stop ends the animation
// however often it was started.
void MediaBrowserPane_ProgressIndicator::startAnimation()
{
    show();
    m_timer.start();
}

void MediaBrowserPane_ProgressIndicator::stopAnimation()
{
    m_timer.stop();
    hide();
}

void MediaBrowserPane_ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, 2));
    // The inset leaves room for the pen, which reaches 1 point outside the ring; in the 16-point
    // widget the ring is 12 wide.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.drawEllipse(ring);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The
    // negated angle therefore makes the arc run clockwise: at 30 degrees it starts at -480 and
    // spans 1600, which is 100 degrees.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

// The pane.

MediaBrowserPane::MediaBrowserPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description))
{
}

MediaBrowserPane::~MediaBrowserPane()
{
    // The view holds a pointer to this pane, so it is told before the pane goes. This can follow
    // the same call from contentViewWillBeRemovedFromSuperView(), so the view has to accept being
    // told twice.
    if (m_mediaBrowserView)
        m_mediaBrowserView->willBeRemovedFromWindow();
}

QString MediaBrowserPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return MediaEditing::string("_MediaBrowserPaneName");
}

QImage MediaBrowserPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"MediaBrowserListIcon.png"_s);
}

ObjectContext *MediaBrowserPane::managedObjectContext() const
{
    return functionPaneDescription() ? functionPaneDescription()->managedObjectContext() : nullptr;
}

QVariant MediaBrowserPane::defaultValueForKey(const QString &key) const
{
    // The two choices, sorting and backgroundType, are not in the list and take the base class's
    // default.
    if (switchKeys.contains(key))
        return true;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

QWidget *MediaBrowserPane::mainContentView() const
{
    return m_mediaBrowserView;
}

QWidget *MediaBrowserPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    content->setObjectName(u"mediaBrowserContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new QScrollArea(content);
    m_scrollView->setObjectName(u"mediaBrowserScrollView"_s);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // Leaves the size to the grid view itself, which may grow wider than the visible area.
    m_scrollView->setWidgetResizable(false);
    // The grid grows sideways and always fills the height: a horizontal bar only, always there, so
    // that the height the rows are laid out in does not change with it.
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mediaBrowserView = new MediaBrowserView;
    m_mediaBrowserView->setObjectName(u"mediaBrowserView"_s);
    // Has to precede the first rebuild in nibDidLoad(), since tiles take their fonts and options
    // from the pane.
    m_mediaBrowserView->setMediaBrowserPane(this);
    m_scrollView->setWidget(m_mediaBrowserView);
    layout->addWidget(m_scrollView);
    setOptionsViewSizedToFit(buildOptionsView(), content);
    return content;
}

// Each control is set from its stored value before its signal is connected, so that building the
// form writes no preference and causes no rebuild.
QWidget *MediaBrowserPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *form = new QFormLayout(options);
    const auto check = [this, options](const QString &key, const char *text) {
        auto *box = new QCheckBox(MediaEditing::string(text), options);
        box->setObjectName(key);
        box->setChecked(valueForKey(key).toBool());
        // The key is captured by value, because the connection outlives this call.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setValueForKey(on, key); });
        return box;
    };
    // The stored value is the position in the list. Reordering the texts or inserting one would
    // change what already stored preferences mean; new choices belong at the end.
    const auto choice = [this, options](const QString &key, std::initializer_list<const char *> texts) {
        auto *box = new QComboBox(options);
        box->setObjectName(key);
        for (const char *text : texts)
            box->addItem(MediaEditing::string(text));
        // A stored value outside the list shows the nearest entry: with three entries, 7 selects 2
        // and -1 selects 0. The stored value itself is not corrected.
        box->setCurrentIndex(std::clamp(valueForKey(key).toInt(), 0, box->count() - 1));
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, key](int index) { setValueForKey(index, key); });
        return box;
    };
    form->addRow(MediaEditing::string("_MediaBrowser_ShowOwnersLabel"),
                 check(u"showPersons"_s, "_MediaBrowser_ShowPersons"));
    // The empty label places this box under the heading of the row before it.
    form->addRow(QString(), check(u"showFamilies"_s, "_MediaBrowser_ShowFamilies"));
    form->addRow(QString(), check(u"showEvents"_s, "_MediaBrowser_ShowEvents"));
    form->addRow(QString(), check(u"showSources"_s, "_MediaBrowser_ShowSources"));
    form->addRow(MediaEditing::string("_MediaBrowser_ShowKindsLabel"),
                 check(u"showPictures"_s, "_MediaBrowser_ShowPictures"));
    form->addRow(QString(), check(u"showVideo"_s, "_MediaBrowser_ShowVideo"));
    form->addRow(QString(), check(u"showAudio"_s, "_MediaBrowser_ShowAudio"));
    form->addRow(QString(), check(u"onlyShowAssignments"_s, "_MediaBrowser_OnlyShowAssignments"));
    // The stored values are 0 for none, 1 for by date and 2 for by name.
    form->addRow(MediaEditing::string("_MediaBrowser_SortingLabel"),
                 choice(u"sorting"_s, {"_MediaBrowser_SortingNone", "_MediaBrowser_SortingByDate",
                                       "_MediaBrowser_SortingByName"}));
    form->addRow(
        MediaEditing::string("_MediaBrowser_BackgroundLabel"),
        choice(u"backgroundType"_s, {"_MediaBrowser_BackgroundTexture", "_MediaBrowser_BackgroundWhite",
                                     "_MediaBrowser_BackgroundGrey", "_MediaBrowser_BackgroundSidebar"}));
    return options;
}

void MediaBrowserPane::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    if (m_mediaBrowserView)
        m_mediaBrowserView->rebuild();
}

void MediaBrowserPane::populateBottomButtonBar(ButtonBar *bar)
{
    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar)
        return;
    // Made only when there is a bar to hold it; showProgressIndicator() and
    // hideProgressIndicator() do nothing without it.
    m_progressIndicator = new MediaBrowserPane_ProgressIndicator;
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    bar->addView(m_progressIndicator, false, false);
}

// The key is ignored and the tiles are made anew whichever preference changed. A font change needs
// this too, because a tile's text is formatted once, at its creation.
void MediaBrowserPane::preferenceValueForKeyHasBeenChanged(const QString &)
{
    if (m_mediaBrowserView)
        m_mediaBrowserView->rebuild();
}

void MediaBrowserPane::showProgressIndicator()
{
    if (m_progressIndicator)
        m_progressIndicator->startAnimation();
}

void MediaBrowserPane::hideProgressIndicator()
{
    if (m_progressIndicator)
        m_progressIndicator->stopAnimation();
}

void MediaBrowserPane::contentViewWillBeRemovedFromSuperView()
{
    // The view is told before the base class carries on with the removal.
    if (m_mediaBrowserView)
        m_mediaBrowserView->willBeRemovedFromWindow();
    BaseOptionsAndFontsFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}

void MediaBrowserPane::contentViewDidAddToSuperView()
{
    BaseOptionsAndFontsFunctionPaneController::contentViewDidAddToSuperView();
    // On the first showing the pane is still set from buildInterface(), so nothing happens here. A
    // view without a pane has been detached and keeps its tiles, so it is attached again without a
    // rebuild.
    if (m_mediaBrowserView && !m_mediaBrowserView->mediaBrowserPane()) {
        m_mediaBrowserView->setMediaBrowserPane(this);
        // Loading resumes only when tiles are still waiting, and after the pane is set again.
        if (!m_mediaBrowserView->itemsToCache().empty())
            m_mediaBrowserView->startCaching();
    }
}
