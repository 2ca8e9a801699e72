/*
 * Lays out the page of update settings and keeps it in step with the user defaults, which hold the
 * only state that lasts. A registered builder function creates the widgets, stores them in the
 * pane's pointers and connects the clicks. Loading then puts the localized texts in, update()
 * copies the stored settings into the boxes, and a click writes its own setting back at once. The
 * pane must be registered before its interface is loaded, because the load finds the builder by
 * name.
 */
#include "auxiliary/VXAutoUpdatePrefPane.h"

#include "auxiliary/NibRegistry.h"
#include "auxiliary/TessalineBundle.h"
#include "auxiliary/VXAutoUpdate.h"
#include "platform/foundation/UserDefaults.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

const QString paneNib = QStringLiteral("VXAutoUpdatePrefPane.nib");

// An owner that is null or of another class still gets a complete view, but with no pointers
// filled and no clicks connected. The view is returned without a parent, so the caller has to take
// it over.
QWidget *buildPane(QObject *owner)
{
    auto *pane = qobject_cast<VXAutoUpdatePrefPane *>(owner);
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("VXAutoUpdatePrefPane"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 20, 24, 20);
    // Adds each box to the layout as it is made, so the order of the calls below is the order on
    // the page.
    auto checkBox = [&](const char *name) {
        auto *box = new QCheckBox(view);
        box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(box);
        return box;
    };
    QCheckBox *launch = checkBox("checkForUpdatesCheckBox");
    QCheckBox *betas = checkBox("accpetsBetasCheckBox");
    QCheckBox *profile = checkBox("sendAnonymousSystemProfileCheckBox");
    auto *info = new QLabel(view);
    info->setObjectName(QStringLiteral("systemProfileInfoTextField"));
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    info->setContentsMargins(24, 0, 0, 0);
    QFont small = info->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    info->setFont(small);
    layout->addWidget(info);
    layout->addSpacing(12);
    auto *last = new QLabel(view);
    last->setObjectName(QStringLiteral("lastUpdateCheckTextField"));
    last->setTextFormat(Qt::PlainText);
    layout->addWidget(last);
    layout->addStretch(1);
    view->setFixedSize(520, 240);
    if (pane) {
        pane->checkForUpdatesCheckBox = launch;
        pane->accpetsBetasCheckBox = betas;
        pane->sendAnonymousSystemProfileCheckBox = profile;
        pane->systemProfileInfoTextField = info;
        pane->lastUpdateCheckTextField = last;
        // QCheckBox emits clicked for the user's action but not for setChecked(), so update() can
        // set the boxes without writing the settings back.
        QObject::connect(launch, &QCheckBox::clicked, pane, &VXAutoUpdatePrefPane::checkForUpdatesClicked);
        QObject::connect(betas, &QCheckBox::clicked, pane, &VXAutoUpdatePrefPane::accpetsBetasClicked);
        QObject::connect(profile, &QCheckBox::clicked, pane,
                         &VXAutoUpdatePrefPane::sendAnonymousSystemProfileClicked);
    }
    return view;
}

// A key that was never stored counts as no.
bool storedYes(const QString &key)
{
    const UserDefaults &defaults = UserDefaults::standard();
    return defaults.hasValue(key) && defaults.boolean(key);
}

} // namespace

void VXAutoUpdatePrefPane::registerPane()
{
    NibRegistry::registerNibIfAbsent(paneNib, buildPane);
    VexPreferencePane::registerPaneClass(className(),
                                         [] { return std::make_unique<VXAutoUpdatePrefPane>(); });
}

// Registering here too covers a pane that is constructed directly and not through the registered
// factory.
VXAutoUpdatePrefPane::VXAutoUpdatePrefPane()
{
    registerPane();
    setPaneName(TessalineBundle::localizedString("_AUTO_UP_UPDATE"));
    setNibName(paneNib);
    setIcon(TessalineBundle::imageNamed(QStringLiteral("UpdateIcon.png")));
}

// The texts come second, since they need the widget pointers that buildPane fills.
void VXAutoUpdatePrefPane::loadNib()
{
    VexPreferencePane::loadNib();
    localizePrefPane();
}

void VXAutoUpdatePrefPane::localizePrefPane()
{
    if (checkForUpdatesCheckBox)
        checkForUpdatesCheckBox->setText(TessalineBundle::localizedString("_AUTO_UP_CHECK_FOR_UPDATES"));
    if (accpetsBetasCheckBox)
        accpetsBetasCheckBox->setText(TessalineBundle::localizedString("_AUTO_UP_CHECK_FOR_BETAS"));
    if (sendAnonymousSystemProfileCheckBox)
        sendAnonymousSystemProfileCheckBox->setText(
            TessalineBundle::localizedString("_AUTO_UP_INCLUDE_ANONYM_SYSTEMPROFIL"));
    if (systemProfileInfoTextField)
        systemProfileInfoTextField->setText(TessalineBundle::localizedString("_AUTO_UP_SYSTEMPROFIL_INFO"));
}

void VXAutoUpdatePrefPane::update()
{
    // The stored setting is the negative one: with nothing stored this box is ticked, while the
    // two below are not.
    if (checkForUpdatesCheckBox)
        checkForUpdatesCheckBox->setChecked(!storedYes(QStringLiteral("DontCheckForUpdates")));
    if (accpetsBetasCheckBox)
        accpetsBetasCheckBox->setChecked(storedYes(QStringLiteral("acceptBetaUpdates")));
    if (sendAnonymousSystemProfileCheckBox)
        sendAnonymousSystemProfileCheckBox->setChecked(
            storedYes(QStringLiteral("sendAnonymousSystemProfile")));
    if (lastUpdateCheckTextField) {
        // With no valid date stored, the line shows the localized word for never in place of a
        // time.
        const QDateTime last = UserDefaults::standard().date(QStringLiteral("lastUpdateCheckDate"));
        const QString when = last.isValid() ? QLocale().toString(last.toLocalTime(), QLocale::ShortFormat)
                                            : TessalineBundle::localizedString("_AUTO_UP_NEVER");
        lastUpdateCheckTextField->setText(
            QStringLiteral("%1 %2").arg(TessalineBundle::localizedString("_AUTO_UP_LAST_CHECK"), when));
    }
}

// Stores the opposite of the box: ticked writes false.
void VXAutoUpdatePrefPane::checkForUpdatesClicked()
{
    UserDefaults::standard().setValue(QStringLiteral("DontCheckForUpdates"),
                                      !checkForUpdatesCheckBox->isChecked());
}

void VXAutoUpdatePrefPane::accpetsBetasClicked()
{
    UserDefaults::standard().setValue(QStringLiteral("acceptBetaUpdates"), accpetsBetasCheckBox->isChecked());
}

// Consent leaves "profile_time" alone; withdrawing it moves that time 15724800 seconds ahead,
// which is 182 days. Unticked on 1 January of an ordinary year, it becomes 2 July.
void VXAutoUpdatePrefPane::sendAnonymousSystemProfileClicked()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (sendAnonymousSystemProfileCheckBox->isChecked()) {
        defaults.setValue(QStringLiteral("sendAnonymousSystemProfile"), true);
        return;
    }
    defaults.setValue(QStringLiteral("sendAnonymousSystemProfile"), false);
    defaults.setValue(QStringLiteral("profile_time"),
                      m_clock().addSecs(VXAutoUpdate::profileRefusalDelaySeconds));
}
