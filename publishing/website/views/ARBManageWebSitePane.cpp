/*
 * Shows a user's published trees in a table and lets the user delete one, open it in the browser,
 * or go on to the settings for a new or replaced page. m_treesArray holds the last list received
 * and table row n shows its record n, so showTrees has to follow a change of the array.
 * refreshTreesArray loads the list when the pane opens and again after a deletion; rows are not
 * removed locally. Both requests take the login name and password from the pane's attributes,
 * which must be set before nibDidLoad sends the first one.
 */
#include "publishing/website/views/ARBManageWebSitePane.h"

#include "app/ui/ProgressIndicator.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "publishing/website/TreePublishingClient.h"
#include "publishing/website/views/ARBPaneSupport.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Separate names let the client track a list request and a deletion independently; isBusy asks for
// both.
const QString treesConnection = QStringLiteral("treesConnection");
const QString deleteTreeConnection = QStringLiteral("deleteTreeConnection");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

ARBManageWebSitePane::ARBManageWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description)), m_client(new TreePublishingClient(this))
{
}

ARBManageWebSitePane::~ARBManageWebSitePane() = default;

QString ARBManageWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_ARBManageWebSitePaneName"_s);
}

QImage ARBManageWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"ARBWebSiteListIcon.png"_s);
}

QWidget *ARBManageWebSitePane::buildInterface(const QString &)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout =
        PublishingPaneLayout::newContent(content, text("_ARBManageWebSitePane_Explanation"));
    m_pageList = new QTableWidget(0, 2, content);
    m_pageList->setObjectName(u"pageList"_s);
    m_pageList->setHorizontalHeaderLabels(
        {text("_ARBManageWebSitePane_TreeNameColumn"), text("_ARBManageWebSitePane_PublicColumn")});
    m_pageList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pageList->verticalHeader()->hide();
    m_pageList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pageList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pageList->setMinimumHeight(220);
    layout->addWidget(m_pageList, 1);
    // A child of the viewport and in no layout, so its size is set by hand in showTrees and
    // eventFilter.
    m_emptyListText = new QLabel(m_pageList->viewport());
    m_emptyListText->setObjectName(u"emptyListText"_s);
    m_emptyListText->setAlignment(Qt::AlignCenter);
    m_emptyListText->setStyleSheet(u"color: gray;"_s);

    auto *buttons = new QHBoxLayout;
    m_indicator = PublishingPaneLayout::newBusyIndicator(content);
    buttons->addWidget(m_indicator);
    buttons->addStretch(1);
    // The buttons stand in the row in the order of the calls to this lambda.
    const auto button = [&](const char *key, const char *name) {
        auto *made = new QPushButton(text(key), content);
        made->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(made);
        return made;
    };
    m_deleteButton = button("_ARBManageWebSitePane_DeleteButton", "deleteButton");
    m_openButton = button("_ARBManageWebSitePane_OpenButton", "openButton");
    m_replaceButton = button("_ARBManageWebSitePane_ReplaceButton", "replaceButton");
    m_newButton = button("_ARBManageWebSitePane_NewButton", "newButton");
    m_newButton->setDefault(true);
    layout->addLayout(buttons);
    return content;
}

void ARBManageWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    m_emptyListText->setText(text("_ARBManageWebSiteEmptyListString"));
    m_pageList->viewport()->installEventFilter(this);
    connect(m_pageList, &QTableWidget::cellDoubleClicked, this, [this] { openSelectedPageInBrowser(); });
    // The delete button depends on the selection as well as on the client, so both signals lead to
    // the same update.
    connect(m_pageList, &QTableWidget::itemSelectionChanged, this, [this] { showPending(); });
    connect(m_client, &TreePublishingClient::pendingChanged, this, [this] { showPending(); });
    connect(m_newButton, &QPushButton::clicked, this, [this] { createNewPage(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { replacePage(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deletePage(); });
    connect(m_openButton, &QPushButton::clicked, this, [this] { openSelectedPageInBrowser(); });
    // Shows the empty-list text and sets the buttons while the array is still empty; the trees
    // come later with the reply.
    showTrees();
    refreshTreesArray();
}

bool ARBManageWebSitePane::eventFilter(QObject *watched, QEvent *event)
{
    // The empty-list text fills the table's viewport, whatever its size.
    if (m_pageList && watched == m_pageList->viewport() && event->type() == QEvent::Resize)
        m_emptyListText->resize(m_pageList->viewport()->size());
    return BaseFunctionPaneController::eventFilter(watched, event);
}

bool ARBManageWebSitePane::isBusy() const
{
    return m_client->isPending(treesConnection) || m_client->isPending(deleteTreeConnection);
}

// Gives -1 when nothing is selected or the row lies outside the array. The two can differ for a
// moment: when a reply with 3 trees replaces 5, the table keeps its old rows until showTrees
// resizes it, and a selected row 4 then counts as none.
int ARBManageWebSitePane::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_pageList->selectedRanges();
    const int row = ranges.isEmpty() ? -1 : ranges.front().topRow();
    return row >= 0 && row < m_treesArray.size() ? row : -1;
}

// Deleting needs a selection and an idle client. Opening sends nothing through the client, so a
// selection is enough. The new and replace buttons are left as they are.
void ARBManageWebSitePane::showPending()
{
    const bool busy = isBusy();
    PublishingPaneLayout::showBusy(m_indicator, busy);
    const bool selected = selectedRow() >= 0;
    m_deleteButton->setEnabled(selected && !busy);
    m_openButton->setEnabled(selected);
}

void ARBManageWebSitePane::showTrees()
{
    const QString selected =
        selectedRow() >= 0 ? m_treesArray.at(selectedRow()).value(u"treeName"_s).toString() : QString();
    // Shrinking the table deletes the surplus rows with their items. setItem below hands the new
    // items to the table, which deletes the ones they replace.
    m_pageList->setRowCount(int(m_treesArray.size()));
    for (int row = 0; row < m_treesArray.size(); ++row) {
        const QVariantMap &record = m_treesArray.at(row);
        m_pageList->setItem(row, 0, new QTableWidgetItem(record.value(u"treeName"_s).toString()));
        m_pageList->setItem(row, 1, new QTableWidgetItem(record.value(u"publicString"_s).toString()));
        if (!selected.isEmpty() && record.value(u"treeName"_s).toString() == selected)
            m_pageList->selectRow(row);
    }
    m_emptyListText->setVisible(m_treesArray.isEmpty());
    // Covers the size the viewport already had before the event filter was installed.
    m_emptyListText->resize(m_pageList->viewport()->size());
    showPending();
}

// Replaces the whole list with the one in the reply. After a failed transfer or a reply that holds
// no list, an alert is shown and the old list stays.
void ARBManageWebSitePane::refreshTreesArray()
{
    const QVariantMap &attributes = functionPaneDescription()->localFunctionPaneAttributes();
    const bool sent = m_client->send(
        treesConnection,
        TreePublishingService::listTrees(attributes.value(u"loginName"_s).toString(),
                                         attributes.value(u"loginPassword"_s).toString()),
        nullptr, [this](const Result<QByteArray> &reply) {
            if (!reply) {
                ARBPaneSupport::showConnectionError(this, reply.error());
                return;
            }
            std::optional<QList<QVariantMap>> trees = TreePublishingService::treesFromReply(*reply);
            if (!trees) {
                ARBPaneSupport::showConnectionError(this);
                return;
            }
            // publicString is added for the table's second column: a public value of 1 gives the
            // text for yes, 0 or a missing value the text for no.
            for (QVariantMap &record : *trees)
                record.insert(
                    u"publicString"_s,
                    text(record.value(u"public"_s).toLongLong() != 0 ? "_Common_Yes" : "_Common_No"));
            m_treesArray = *trees;
            showTrees();
        });
    // A send refused while a list request is still running is no error: the reply to that request
    // will fill the table.
    if (!sent && !m_client->isPending(treesConnection))
        ARBPaneSupport::showConnectionError(this);
}

void ARBManageWebSitePane::deletePage()
{
    const int row = selectedRow();
    if (row < 0 || isBusy())
        return;
    // Taken before the question is asked, since a reply may change the rows while it is open; the
    // deletion then still names the tree that was selected.
    const QString treeName = m_treesArray.at(row).value(u"treeName"_s).toString();
    // The callback goes on only with answer 0, so the remove label has to stay first in the list.
    PublishingSeams::ask(
        ARBPaneSupport::windowOf(this), text("_ARBManageWebSitePane_RemoveTreeAlertMessage"),
        text("_ARBManageWebSitePane_RemoveTreeAlertInformative"),
        {text("_ARBManageWebSitePane_RemoveTreeAlertRemoveButton"),
         text("_ARBManageWebSitePane_RemoveTreeAlertCancelButton")},
        [self = QPointer<ARBManageWebSitePane>(this), treeName](int answer) {
            // The pane may be closed while the question is open; the guarded pointer is then null.
            if (!self || answer != 0)
                return;
            const QVariantMap &attributes = self->functionPaneDescription()->localFunctionPaneAttributes();
            const bool sent = self->m_client->send(
                deleteTreeConnection,
                TreePublishingService::deleteTree(attributes.value(u"loginName"_s).toString(),
                                                  attributes.value(u"loginPassword"_s).toString(), treeName),
                nullptr, [pane = self.data()](const Result<QByteArray> &reply) {
                    // A transfer can succeed and still bring back an error reply, so both are
                    // checked before the list is loaded again.
                    if (!reply)
                        ARBPaneSupport::showConnectionError(pane, reply.error());
                    else if (TreePublishingService::isErrorReply(*reply))
                        ARBPaneSupport::showConnectionError(pane);
                    else
                        pane->refreshTreesArray();
                });
            if (!sent)
                ARBPaneSupport::showConnectionError(self.data());
        });
}

// Also runs on a double click in the table, and does nothing without a selection. The address is
// built from the login name and the tree name, not the password.
void ARBManageWebSitePane::openSelectedPageInBrowser()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    PublishingSeams::openUrl(TreePublishingService::startPageAddress(
        functionPaneDescription()->localFunctionPaneAttributes().value(u"loginName"_s).toString(),
        m_treesArray.at(row).value(u"treeName"_s).toString()));
}

// Passes the sign-in on to WebSitePane, along with the class name ARBWebSitePane under
// followUpPaneClassName.
void ARBManageWebSitePane::openSettings(bool replace)
{
    const QVariantMap &attributes = functionPaneDescription()->localFunctionPaneAttributes();
    QVariantMap next{{u"followUpPaneClassName"_s, u"ARBWebSitePane"_s},
                     {u"loginName"_s, attributes.value(u"loginName"_s)},
                     {u"loginPassword"_s, attributes.value(u"loginPassword"_s)}};
    // treeName is what sets a replacement apart from a new page. With no row selected it is left
    // out, and the settings open as for a new page.
    if (replace && selectedRow() >= 0)
        next.insert(u"treeName"_s, m_treesArray.at(selectedRow()).value(u"treeName"_s));
    ARBPaneSupport::appendPaneLater(this, u"WebSitePane"_s, next);
}

void ARBManageWebSitePane::createNewPage()
{
    openSettings(false);
}

void ARBManageWebSitePane::replacePage()
{
    openSettings(true);
}
