#pragma once
// The library's preference pane of the update client: check at launch, accept beta builds, send
// the anonymous system profile, and the date of the last check. Reads and writes the client's
// settings ("DontCheckForUpdates", "acceptBetaUpdates", "sendAnonymousSystemProfile",
// "profile_time", "lastUpdateCheckDate").

#include "auxiliary/VexPreferencePane.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;

class VXAutoUpdatePrefPane final : public VexPreferencePane {
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("VXAutoUpdatePrefPane"); }
    // Registers the pane's interface and class; safe to call more than once.
    static void registerPane();

    VXAutoUpdatePrefPane();

    void loadNib() override;
    void update() override;
    void localizePrefPane();

    void checkForUpdatesClicked();
    void accpetsBetasClicked();
    void sendAnonymousSystemProfileClicked();
    // The time a refusal postpones the profile question from; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QPointer<QCheckBox> checkForUpdatesCheckBox;
    QPointer<QCheckBox> accpetsBetasCheckBox;
    QPointer<QCheckBox> sendAnonymousSystemProfileCheckBox;
    QPointer<QLabel> systemProfileInfoTextField;
    QPointer<QLabel> lastUpdateCheckTextField;

private:
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};
