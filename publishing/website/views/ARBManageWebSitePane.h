#pragma once
// The trees of the signed-in account ("loginName", "loginPassword") on the tree publishing service:
// listed with their public switch, opened in the browser (also by a double click), removed after a
// question, replaced or created anew through the web site settings pane, whose follow-up is
// ARBWebSitePane. The list is asked for when the pane opens and after every removal; an error
// reply or a failed transfer shows the connection alert and the list keeps what it showed.

#include "app/panes/BaseFunctionPaneController.h"

#include <QList>
#include <QVariantMap>

class ProgressIndicator;
class QLabel;
class QPushButton;
class QTableWidget;
class TreePublishingClient;

class ARBManageWebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit ARBManageWebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~ARBManageWebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("ARBManageWebSitePane.nib"); }
    void nibDidLoad() override;
    int pathPaneBackgroundMode() const override { return 3; }

    void refreshTreesArray();
    void createNewPage();
    void replacePage();
    void deletePage();
    void openSelectedPageInBrowser();
    bool isBusy() const;

    // The records as listed, each with its "publicString".
    const QList<QVariantMap> &treesArray() const { return m_treesArray; }
    QTableWidget *pageList() const { return m_pageList; }
    QLabel *emptyListText() const { return m_emptyListText; }
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *replaceButton() const { return m_replaceButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *openButton() const { return m_openButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTrees();
    void showPending();
    void openSettings(bool replace);
    int selectedRow() const;

    QTableWidget *m_pageList = nullptr;
    QLabel *m_emptyListText = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_openButton = nullptr;
    ProgressIndicator *m_indicator = nullptr;
    TreePublishingClient *m_client = nullptr; // child
    QList<QVariantMap> m_treesArray;
};
