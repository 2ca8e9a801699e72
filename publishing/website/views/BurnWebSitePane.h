#pragma once
// Burns the web site onto a recordable disc, or writes the disc image into a file. The description
// comes from the pane attribute "webSiteDescription" (the settings pane's Next); the preference
// "cdName" names the disc.
//
// A burn generates the site into a staging folder made new and empty for this run (so no page of an
// earlier run reaches the write-once disc), then shows the burn setup sheet: the drives xorriso
// finds and "Disc image file" with its path. Burn writes the disc behind a progress sheet with a
// Cancel button; the disc holds only the folder "HTML" with the site. Cancelling the setup, the
// end of the burn and the pane's going all remove the staging folder. Failures show an alert.

#include "app/panes/BaseFunctionPaneController.h"
#include "platform/foundation/Result.h"
#include "publishing/website/DiscBurner.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class Progress;
class QComboBox;
class QLineEdit;
class QPushButton;

class BurnWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit BurnWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~BurnWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("BurnWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 4; }
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;

    // The staging folders of the running burn; empty when none runs.
    QString burnFolderPath() const { return m_burnFolder; }
    QString htmlFolderPath() const;
    // Removes the staging folder (no error report).
    void cleanUp();
    void burn();

    QLineEdit *cdNameField() const { return m_cdNameField; }
    QPushButton *burnButton() const { return m_burnButton; }
    // The burn setup sheet while it is shown, and its parts.
    QDialog *setupSheet() const { return m_setupSheet; }
    QComboBox *driveChoice() const { return m_driveChoice; }
    QLineEdit *imagePathField() const { return m_imagePathField; }
    QPushButton *setupBurnButton() const { return m_setupBurnButton; }
    QPushButton *setupCancelButton() const { return m_setupCancelButton; }
    bool isBurning() const;

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void showSetupSheet();
    void setupSheetDidEnd(bool burnIt);
    void burnFinished(const Result<void> &result);

    QLineEdit *m_cdNameField = nullptr;
    QPushButton *m_burnButton = nullptr;
    QPointer<QDialog> m_setupSheet;
    QComboBox *m_driveChoice = nullptr; // children of the setup sheet
    QLineEdit *m_imagePathField = nullptr;
    QPushButton *m_setupBurnButton = nullptr;
    QPushButton *m_setupCancelButton = nullptr;
    QString m_burnFolder;
    DiscBurner::Target m_target; // of the running burn
    QPointer<DiscBurner> m_burner;
    std::unique_ptr<Progress> m_burnProgress;
};
