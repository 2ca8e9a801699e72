#pragma once
// Writes the web site into a folder the user chooses and opens its start page in the desktop's
// browser. The description comes from the pane attribute "webSiteDescription" (the settings pane's
// Next). Its two preferences, "exportPath" ("~/Desktop/Website", a leading "~" the home folder) and
// "openInSafariAfterExport" (on), are the same for every document.
//
// A failed run shows an alert sheet naming what could not be written; the browser opens only a
// site that was written completely. The folder chooser, the opener, the alert and the progress are seams that
// tests replace.

#include "app/panes/BaseFunctionPaneController.h"
#include "publishing/website/views/PublishingSeams.h"

#include <functional>
#include <memory>

class Progress;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QUrl;

class HardDiskWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    // The shared seams of the publishing panes (PublishingSeams), kept here for this pane's callers.
    using UrlOpener = PublishingSeams::UrlOpener;
    using FolderChooser = PublishingSeams::FolderChooser;
    using AlertHandler = PublishingSeams::AlertHandler;
    using ProgressFactory = PublishingSeams::ProgressFactory;
    // Each answers the seam it replaces; an empty one restores the desktop's.
    static UrlOpener setUrlOpener(UrlOpener opener);
    static FolderChooser setFolderChooser(FolderChooser chooser);
    static AlertHandler setAlertHandler(AlertHandler handler);
    static ProgressFactory setProgressFactory(ProgressFactory factory);

    explicit HardDiskWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~HardDiskWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("HardDiskWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 4; }
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;

    // The folder of "exportPath" with a leading "~" expanded.
    QString expandedExportPath() const;
    void changePath();
    void startExport();

    QLineEdit *pathTextField() const { return m_pathTextField; }
    QPushButton *changePathButton() const { return m_changePathButton; }
    QPushButton *startButton() const { return m_startButton; }
    QCheckBox *openInBrowserBox() const { return m_openInBrowser; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    QLineEdit *m_pathTextField = nullptr;
    QPushButton *m_changePathButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QCheckBox *m_openInBrowser = nullptr;
};
