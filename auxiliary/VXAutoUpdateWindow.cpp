/*
 * Builds the update window and the consent question, and passes what the user does in them to
 * VXAutoUpdate, which takes the decisions. The update window keeps its texts and release notes in
 * place and swaps the strip of controls below them between four views: download buttons, install
 * buttons and a progress view for each of the two steps. showControlView() starts a swap and
 * finishSwitch() ends an animated one, whether it ran out or was cut short. At rest only the
 * current view sits in the strip; the others are hidden children of the window. Escape and the
 * title bar go through the updater, so only closeQuietly() really closes the window.
 */
#include "auxiliary/VXAutoUpdateWindow.h"

#include "auxiliary/TessalineBundle.h"
#include "auxiliary/VXAutoUpdate.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Buttons in a QDialog are auto-default unless told otherwise, and one that gets the focus would
// then take over the Return key.
QPushButton *makeButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// Plain text keeps any markup in a string visible as characters, where a label would otherwise
// guess the format and might render it.
QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Starts hidden because a child widget would otherwise appear together with the window, and these
// views are in no layout until placeControlView() puts them in the strip.
QWidget *makeControlView(QWidget *parent, const char *name)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->hide();
    return view;
}

} // namespace

// Measures the localized title, so the width follows the language. A title 100 pixels wide gives
// at least 148; one of 40 would give 88 and is raised to 96. Call it again whenever the title
// changes.
void setLibraryButtonTitle(QPushButton *button, const QString &key)
{
    button->setText(TessalineBundle::localizedString(key));
    const int titleWidth = button->fontMetrics().horizontalAdvance(button->text());
    button->setMinimumWidth(std::max(int(std::lround(titleWidth + 48.0)), 96));
}

// With link opening off, a click only emits anchorClicked and the page stays where it is; the
// window decides what happens to the URL.
VXReleaseNotesView::VXReleaseNotesView(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

// QTextBrowser would read the named local file or resource here. This override returns an empty
// variant for each URL, so the view itself supplies nothing that the notes refer to.
QVariant VXReleaseNotesView::loadResource(int, const QUrl &)
{
    return {};
}

// Creates all four control views up front but shows none; the strip stays empty until the first
// showControlView(). The updater is used without a null check in the handlers, so it must exist
// for as long as the window can receive events.
VXAutoUpdateWindow::VXAutoUpdateWindow(VXAutoUpdate *autoUpdater) : m_autoUpdater(autoUpdater)
{
    setObjectName(QStringLiteral("updateWindow"));
    setModal(false);
    resize(560, 420);

    appIcon = new QLabel(this);
    appIcon->setObjectName(QStringLiteral("appIcon"));
    appIcon->setFixedSize(64, 64);
    appIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    updateAvailableTextField = makeLabel(this, "updateAvailableTextField");
    QFont headline = updateAvailableTextField->font();
    headline.setBold(true);
    updateAvailableTextField->setFont(headline);
    updateAvailableInfoTextField = makeLabel(this, "updateAvailableInfoTextField");

    infoBox = new QGroupBox(this);
    infoBox->setObjectName(QStringLiteral("infoBox"));
    currentVersionTextField = makeLabel(infoBox, "currentVersionTextField");
    newVersionTextField = makeLabel(infoBox, "newVersionTextField");
    changesDescriptionTextField = makeLabel(infoBox, "changesDescriptionTextField");
    webView = new VXReleaseNotesView(infoBox);
    webView->setObjectName(QStringLiteral("webView"));
    connect(webView, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { m_autoUpdater->openUrl(url); });
    auto *boxLayout = new QVBoxLayout(infoBox);
    boxLayout->addWidget(currentVersionTextField);
    boxLayout->addWidget(newVersionTextField);
    boxLayout->addWidget(changesDescriptionTextField);
    boxLayout->addWidget(webView, 1);

    controlsView = new QWidget(this);
    controlsView->setObjectName(QStringLiteral("controlsView"));
    // Without margins the strip is exactly as high as the view in it, which the height animation
    // relies on when it aims for that view's size hint.
    m_controlsLayout = new QVBoxLayout(controlsView);
    m_controlsLayout->setContentsMargins(0, 0, 0, 0);

    controlViewDownloadButtons = makeControlView(this, "controlViewDownloadButtons");
    cancelButton = makeButton(controlViewDownloadButtons, "cancelButton");
    skipVersionButton = makeButton(controlViewDownloadButtons, "skipVersionButton");
    loadButton = makeButton(controlViewDownloadButtons, "loadButton");
    loadButton->setDefault(true);
    auto *downloadButtons = new QHBoxLayout(controlViewDownloadButtons);
    downloadButtons->setContentsMargins(0, 8, 0, 0);
    downloadButtons->addWidget(cancelButton);
    downloadButtons->addStretch(1);
    downloadButtons->addWidget(skipVersionButton);
    downloadButtons->addWidget(loadButton);

    controlViewInstallButtons = makeControlView(this, "controlViewInstallButtons");
    cancelInstallButton = makeButton(controlViewInstallButtons, "cancelInstallButton");
    installButton = makeButton(controlViewInstallButtons, "installButton");
    installButton->setDefault(true);
    auto *installButtons = new QHBoxLayout(controlViewInstallButtons);
    installButtons->setContentsMargins(0, 8, 0, 0);
    installButtons->addWidget(cancelInstallButton);
    installButtons->addStretch(1);
    installButtons->addWidget(installButton);

    controlViewDownloadProgress = makeControlView(this, "controlViewDownloadProgress");
    download_indicator = new QProgressBar(controlViewDownloadProgress);
    download_indicator->setObjectName(QStringLiteral("download_indicator"));
    download_indicator->setTextVisible(false);
    cancelDownloadButton = makeButton(controlViewDownloadProgress, "cancelDownloadButton");
    progressTextField = makeLabel(controlViewDownloadProgress, "progressTextField");
    auto *downloadProgress = new QGridLayout(controlViewDownloadProgress);
    downloadProgress->setContentsMargins(0, 8, 0, 0);
    downloadProgress->addWidget(download_indicator, 0, 0);
    downloadProgress->addWidget(cancelDownloadButton, 0, 1);
    downloadProgress->addWidget(progressTextField, 1, 0, 1, 2);

    // The one view of the four without a button: while it is on show, the window offers nothing to
    // click that would cancel.
    controlViewInstallProgress = makeControlView(this, "controlViewInstallProgress");
    install_indicator = new QProgressBar(controlViewInstallProgress);
    install_indicator->setObjectName(QStringLiteral("install_indicator"));
    install_indicator->setTextVisible(false);
    progressInstallTextField = makeLabel(controlViewInstallProgress, "progressInstallTextField");
    auto *installProgress = new QVBoxLayout(controlViewInstallProgress);
    installProgress->setContentsMargins(0, 8, 0, 0);
    installProgress->addWidget(install_indicator);
    installProgress->addWidget(progressInstallTextField);

    connect(loadButton, &QPushButton::clicked, this, [this] { m_autoUpdater->downloadUpdate(); });
    connect(skipVersionButton, &QPushButton::clicked, this, [this] { m_autoUpdater->skipUpdate(); });
    connect(installButton, &QPushButton::clicked, this, [this] { m_autoUpdater->installUpdate(); });
    // The three cancel buttons make the same call, so the updater has to tell from its own state
    // what is being cancelled.
    for (QPushButton *cancel : {cancelButton, cancelInstallButton, cancelDownloadButton})
        connect(cancel, &QPushButton::clicked, this, [this] { m_autoUpdater->cancelAutoUpdate(); });

    auto *text = new QVBoxLayout;
    text->addWidget(updateAvailableTextField);
    text->addWidget(updateAvailableInfoTextField);
    text->addWidget(infoBox, 1);
    text->addWidget(controlsView);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(appIcon, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
}

namespace {
// One flag for all update windows. It is read when a switch starts, so changing it does not affect
// one already running.
bool animationsEnabled = true;
}

void VXAutoUpdateWindow::setAnimationsEnabled(bool enabled)
{
    animationsEnabled = enabled;
}

// True only during an animated switch; an immediate one never sets the group. It is already false
// again when controlViewSwitched is emitted.
bool VXAutoUpdateWindow::isSwitching() const
{
    return m_switch != nullptr;
}

// Does nothing once the old view is gone, so the height animation can call it at every step.
// Clearing the effect deletes it and gives the view back its full opacity for its next turn. The
// view returns to the window as its parent, hidden but alive, so it can be shown again.
void VXAutoUpdateWindow::removeOldControlView()
{
    if (!m_leavingControlView)
        return;
    m_controlsLayout->removeWidget(m_leavingControlView);
    m_leavingControlView->hide();
    m_leavingControlView->setGraphicsEffect(nullptr);
    m_leavingControlView->setParent(this);
    m_leavingControlView = nullptr;
}

// Changing the parent hides a widget, so show() has to come last.
void VXAutoUpdateWindow::placeControlView(QWidget *view)
{
    view->setParent(controlsView);
    m_controlsLayout->addWidget(view);
    view->show();
}

// Brings a switch to its final state from any phase: the old view out, the new one in and opaque,
// the height free. Without a running animation it does nothing and emits nothing.
void VXAutoUpdateWindow::finishSwitch()
{
    if (!m_switch)
        return;
    QSequentialAnimationGroup *running = m_switch;
    // Cleared before the stop, so a nested call returns at the guard above. The group is deleted
    // later because this method may be running inside that group's own finished signal.
    m_switch = nullptr;
    running->stop();
    running->deleteLater();
    removeOldControlView();
    if (m_currentControlView) {
        // A switch cut short before its last phase has not put the new view into the strip yet.
        if (m_currentControlView->parentWidget() != controlsView)
            placeControlView(m_currentControlView);
        m_currentControlView->setGraphicsEffect(nullptr);
    }
    // The animation fixed the height; without lifting both limits the strip could no longer follow
    // its content.
    controlsView->setMinimumHeight(0);
    controlsView->setMaximumHeight(QWIDGETSIZE_MAX);
    Q_EMIT controlViewSwitched();
}

// Switches the strip to the given view, animated when possible. The target becomes the current
// view at once, so asking for it again during its own animation changes nothing. Asking for a
// different one first completes the running switch, including its signal, and then starts from
// that finished state.
void VXAutoUpdateWindow::showControlView(QWidget *view, int durationMilliseconds)
{
    if (!view || view == m_currentControlView)
        return;
    finishSwitch();
    m_leavingControlView = m_currentControlView;
    m_currentControlView = view;
    // A window not yet on screen, disabled animations or a duration of zero or less switch at
    // once, and the signal is emitted before this call returns.
    if (!animationsEnabled || !isVisible() || durationMilliseconds <= 0) {
        removeOldControlView();
        placeControlView(view);
        Q_EMIT controlViewSwitched();
        return;
    }

    // The phases are fade out, change height and fade in, run one after the other; the first is
    // dropped when no view leaves. 300 ms thus gives three phases of 100, or two of 150 for the
    // first view. Integer division may lose a millisecond or two.
    const int phase = durationMilliseconds / (m_leavingControlView ? 3 : 2);
    auto *group = new QSequentialAnimationGroup(this);
    m_switch = group;
    if (m_leavingControlView) {
        auto *fade = new QGraphicsOpacityEffect(m_leavingControlView);
        m_leavingControlView->setGraphicsEffect(fade);
        auto *out = new QPropertyAnimation(fade, "opacity", group);
        out->setDuration(phase);
        out->setStartValue(1.0);
        out->setEndValue(0.0);
        group->addAnimation(out);
    }
    // The area takes the new view's height; the release notes above take up the difference.
    auto *height = new QVariantAnimation(group);
    height->setDuration(phase);
    height->setStartValue(controlsView->height());
    height->setEndValue(view->sizeHint().height());
    // The first step takes the faded view out before the strip changes size; at later steps that
    // call finds nothing to do.
    connect(height, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        removeOldControlView();
        controlsView->setFixedHeight(value.toInt());
    });
    group->addAnimation(height);
    // Prepared fully transparent but not installed yet, since the view joins the strip only when
    // its own phase begins.
    auto *fadeIn = new QGraphicsOpacityEffect(view);
    fadeIn->setOpacity(0.0);
    auto *in = new QPropertyAnimation(fadeIn, "opacity", group);
    in->setDuration(phase);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    // The group reports each phase as it starts, and only the fade-in matters here. The effect
    // goes on before the view is placed, so the view never flashes up at full opacity.
    connect(group, &QSequentialAnimationGroup::currentAnimationChanged, this,
            [this, in, view, fadeIn](QAbstractAnimation *now) {
                if (now != in)
                    return;
                view->setGraphicsEffect(fadeIn);
                placeControlView(view);
            });
    group->addAnimation(in);
    connect(group, &QAbstractAnimation::finished, this, &VXAutoUpdateWindow::finishSwitch);
    group->start();
}

// For closing from the program: close() delivers its event before it returns, so the flag covers
// exactly this one call and a later click on the title bar is again treated as a cancel.
void VXAutoUpdateWindow::closeQuietly()
{
    m_closingQuietly = true;
    close();
    m_closingQuietly = false;
}

// QDialog would reject on Escape and hide the window without the updater hearing of it. Escape
// with a modifier, and every other key, keeps the usual handling.
void VXAutoUpdateWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_autoUpdater->sendEventToCancelButton();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void VXAutoUpdateWindow::closeEvent(QCloseEvent *event)
{
    if (m_closingQuietly) {
        QDialog::closeEvent(event);
        return;
    }
    // The title bar's close acts as the cancel button on show; without one the window stays.
    event->ignore();
    m_autoUpdater->sendEventToCancelButton();
}

// Both answers go straight to the updater, which the button handlers capture by pointer, so it
// must outlive this window. Sending is the default button, which means that Return gives consent.
VXAutoUpdateConsentWindow::VXAutoUpdateConsentWindow(VXAutoUpdate *autoUpdater)
{
    setObjectName(QStringLiteral("anonymSystemInfoWindow"));
    setModal(true);
    profileHeaderTextfield = makeLabel(this, "profileHeaderTextfield");
    QFont headline = profileHeaderTextfield->font();
    headline.setBold(true);
    profileHeaderTextfield->setFont(headline);
    profileQuestionTextfield = makeLabel(this, "profileQuestionTextfield");
    profileInfoTextfield = makeLabel(this, "profileInfoTextfield");
    QFont small = profileInfoTextfield->font();
    // Sets the explanation a tenth smaller than the question: 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    profileInfoTextfield->setFont(small);
    cancelProfileButton = makeButton(this, "cancelProfileButton");
    sendProfileButton = makeButton(this, "sendProfileButton");
    sendProfileButton->setDefault(true);
    connect(sendProfileButton, &QPushButton::clicked, this,
            [autoUpdater] { autoUpdater->sendProfileInfo(); });
    connect(cancelProfileButton, &QPushButton::clicked, this,
            [autoUpdater] { autoUpdater->cancelProfileInfo(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cancelProfileButton);
    buttons->addStretch(1);
    buttons->addWidget(sendProfileButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(profileHeaderTextfield);
    layout->addWidget(profileQuestionTextfield);
    layout->addWidget(profileInfoTextfield);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(480);
}
