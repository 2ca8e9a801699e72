#pragma once
// The update client's windows, built in code: the update window ("VXAutoUpdate.nib") with the
// versions, the release notes and a control area that holds one of four control views at a time,
// and the consent window for the anonymous system profile. Texts are set by the client.
//
// Release notes from the server are shown in a script-free rich-text view that loads nothing
// (no images, no files, no network); a clicked link goes to the client, which opens only http
// and https addresses.

#include <QDialog>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QTextBrowser>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class VXAutoUpdate;

// A rich-text view that never loads a resource.
class VXReleaseNotesView final : public QTextBrowser {
    Q_OBJECT
public:
    explicit VXReleaseNotesView(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
};

class VXAutoUpdateWindow final : public QDialog {
    Q_OBJECT
public:
    // The client receives the buttons' actions, the Escape key and a close by the title bar.
    explicit VXAutoUpdateWindow(VXAutoUpdate *autoUpdater);

    VXAutoUpdate *autoUpdater() const { return m_autoUpdater; }

    // The control view on show, or on its way in; nullptr when none is.
    QWidget *currentControlView() const { return m_currentControlView; }
    // Puts the view into the control area in place of the one on show; the release notes take
    // the height the control area gives up. On a visible window the switch is animated over the
    // duration: the old view fades out, the area takes the new height, the new view fades in (a
    // third of the time each; halves without an old view). A running switch is first brought to its
    // end. Nothing happens for nullptr or the view on show.
    void showControlView(QWidget *view, int durationMilliseconds = 0);
    bool isSwitching() const;
    // Brings a running switch to its end at once.
    void finishSwitch();

    // Tests: every switch ends at once.
    static void setAnimationsEnabled(bool enabled);
    // Closes without telling the client (the client closes it itself).
    void closeQuietly();

    QLabel *appIcon = nullptr;
    QGroupBox *infoBox = nullptr;
    QWidget *controlsView = nullptr;
    QLabel *currentVersionTextField = nullptr;
    QLabel *newVersionTextField = nullptr;
    QLabel *changesDescriptionTextField = nullptr;
    QLabel *updateAvailableTextField = nullptr;
    QLabel *updateAvailableInfoTextField = nullptr;
    VXReleaseNotesView *webView = nullptr;

    QWidget *controlViewDownloadButtons = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *skipVersionButton = nullptr;

    QWidget *controlViewInstallButtons = nullptr;
    QPushButton *installButton = nullptr;
    QPushButton *cancelInstallButton = nullptr;

    QWidget *controlViewDownloadProgress = nullptr;
    QProgressBar *download_indicator = nullptr;
    QPushButton *cancelDownloadButton = nullptr;
    QLabel *progressTextField = nullptr;

    QWidget *controlViewInstallProgress = nullptr;
    QProgressBar *install_indicator = nullptr;
    QLabel *progressInstallTextField = nullptr;

Q_SIGNALS:
    // A control view switch reached its end.
    void controlViewSwitched();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void placeControlView(QWidget *view);
    void removeOldControlView();

    VXAutoUpdate *m_autoUpdater;
    QPointer<QSequentialAnimationGroup> m_switch;
    QWidget *m_leavingControlView = nullptr;
    QVBoxLayout *m_controlsLayout = nullptr;
    QWidget *m_currentControlView = nullptr;
    bool m_closingQuietly = false;
};

// Asks whether the anonymous system profile may be sent.
class VXAutoUpdateConsentWindow final : public QDialog {
    Q_OBJECT
public:
    explicit VXAutoUpdateConsentWindow(VXAutoUpdate *autoUpdater);

    QPushButton *sendProfileButton = nullptr;
    QPushButton *cancelProfileButton = nullptr;
    QLabel *profileHeaderTextfield = nullptr;
    QLabel *profileQuestionTextfield = nullptr;
    QLabel *profileInfoTextfield = nullptr;
};

// A button titled with the library text of the key, at least 96 points wide and 48 wider than its
// title.
void setLibraryButtonTitle(QPushButton *button, const QString &key);
