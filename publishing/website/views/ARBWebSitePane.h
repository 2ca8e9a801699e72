#pragma once
// Publishes the tree on the tree publishing service, as the follow-up of the web site settings pane
// opened from ARBManageWebSitePane: it gets the web site description, the sign-in ("loginName",
// "loginPassword") and, for a replaced tree, "treeName" (the name field is then fixed).
//
// Start creates or changes the tree's record ("createTreeConnection"), generates the site into a
// private folder of this run, zips it, uploads the zip streamed from its file behind a progress
// sheet ("uploadConnection", PostingStream: megabytes shown, the bar busy from 99 % until the
// reply), uploads the person index ("uploadPersonInfoConnection") and shows ARBSuccessWebSitePane.
// A failed zip stops the run; every failed reply or transfer shows an alert. The folder and the zip
// are removed when the run ends, however it ends.

#include "app/panes/BaseFunctionPaneController.h"

#include <QTemporaryDir>

#include <memory>

class PostingStream;
class Progress;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TreePublishingClient;

class ARBWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit ARBWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~ARBWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("ARBWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 3; }

    // The name field's text without blanks and tabs at its ends.
    QString treeName() const;
    void createOrUpdateTreeInfoAndStartUpload();
    // The upload's progress, 0 to 1 (main thread).
    void newPostProgress(double fraction);
    bool isRunning() const { return m_running; }

    QLineEdit *treeNameField() const { return m_treeName; }
    QLineEdit *treePassword() const { return m_treePassword; }
    QLabel *treePasswordExplanation() const { return m_treePasswordExplanation; }
    QCheckBox *treePublic() const { return m_treePublic; }
    QPushButton *startButton() const { return m_startButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void startUpload();
    void uploadZIP(const QString &zipPath);
    void uploadPersonInfo();
    void failed(const QString &reason = QString());
    void finish();
    QString attribute(const char *key) const;

    QLineEdit *m_treeName = nullptr;
    QLineEdit *m_treePassword = nullptr;
    QLabel *m_treePasswordExplanation = nullptr;
    QCheckBox *m_treePublic = nullptr;
    QPushButton *m_startButton = nullptr;
    TreePublishingClient *m_client = nullptr; // child
    std::unique_ptr<QTemporaryDir> m_work;    // the site and its zip during a run
    std::unique_ptr<PostingStream> m_uploadStream;
    std::unique_ptr<Progress> m_uploadProgressWindow;
    std::unique_ptr<Progress> m_uploadPersonInfoProgressWindow;
    QString m_runTreeName;
    bool m_running = false;
};
