/*
 * Publishes the family tree as a web site in a chain of three requests: create or change the tree
 * record, upload the zipped site, upload an index of the persons. Each step starts from the reply
 * handler of the one before, with the export and zipping done between the first two. The state of
 * a run (flag, tree name, temporary folder, stream, progress windows) lives in members, and finish
 * clears it however the run ends. After the last reply the success pane is appended to the path.
 */
#include "publishing/website/views/ARBWebSitePane.h"

#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/PostingStream.h"
#include "publishing/website/TreePublishingClient.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/ZipWriter.h"
#include "publishing/website/views/ARBPaneSupport.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"
#include "publishing/website/views/WebSitePane.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These names tell the client's requests apart; finish also uses the upload's name to cancel it.
const QString createTreeConnection = QStringLiteral("createTreeConnection");
const QString uploadConnection = QStringLiteral("uploadConnection");
const QString uploadPersonInfoConnection = QStringLiteral("uploadPersonInfoConnection");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

// Counts 1024 * 1024 bytes as one megabyte, with two decimals: 1572864 bytes give "1.50".
QString megabytes(double bytes)
{
    return QString::number(bytes / 1024 / 1024, 'f', 2);
}

} // namespace

ARBWebSitePane::ARBWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description)), m_client(new TreePublishingClient(this))
{
}

// Left to the QObject base class, the client would be deleted only after the members, the stream
// among them, were gone. Progress windows still open are closed so that none outlasts the pane.
ARBWebSitePane::~ARBWebSitePane()
{
    delete m_client; // before the stream it may be reading
    m_client = nullptr;
    if (m_uploadProgressWindow)
        m_uploadProgressWindow->close();
    if (m_uploadPersonInfoProgressWindow)
        m_uploadPersonInfoProgressWindow->close();
}

QString ARBWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_ARBWebSitePaneName"_s);
}

QImage ARBWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"ARBWebSiteListIcon.png"_s);
}

// A missing attribute gives an empty string, which nibDidLoad takes to mean that a new tree is
// wanted.
QString ARBWebSitePane::attribute(const char *key) const
{
    return functionPaneDescription()
        ->localFunctionPaneAttributes()
        .value(QString::fromLatin1(key))
        .toString();
}

// The widgets are children of the content widget, which owns them; the members only point to them.
// A tree is public unless the user clears the box.
QWidget *ARBWebSitePane::buildInterface(const QString &)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = PublishingPaneLayout::newContent(content, text("_ARBWebSitePane_Explanation"));
    auto *grid = new QGridLayout;
    m_treeName = new QLineEdit(content);
    m_treeName->setObjectName(u"treeName"_s);
    m_treePassword = new QLineEdit(content);
    m_treePassword->setObjectName(u"treePassword"_s);
    m_treePassword->setEchoMode(QLineEdit::Password);
    auto *nameLabel = new QLabel(text("_ARBWebSitePane_TreeNameLabel"), content);
    nameLabel->setBuddy(m_treeName);
    auto *passwordLabel = new QLabel(text("_ARBWebSitePane_TreePasswordLabel"), content);
    passwordLabel->setBuddy(m_treePassword);
    grid->addWidget(nameLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_treeName, 0, 1);
    grid->addWidget(passwordLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_treePassword, 1, 1);
    m_treePasswordExplanation = new QLabel(content);
    m_treePasswordExplanation->setObjectName(u"treePasswordExplanation"_s);
    m_treePasswordExplanation->setWordWrap(true);
    grid->addWidget(m_treePasswordExplanation, 2, 1);
    m_treePublic = new QCheckBox(text("_ARBWebSitePane_TreePublic"), content);
    m_treePublic->setObjectName(u"treePublic"_s);
    m_treePublic->setChecked(true);
    grid->addWidget(m_treePublic, 3, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_startButton = new QPushButton(text("_ARBWebSitePane_StartButton"), content);
    m_startButton->setObjectName(u"startButton"_s);
    m_startButton->setDefault(true);
    buttons->addWidget(m_startButton);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return content;
}

void ARBWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    const QString replaced = attribute("treeName");
    // A tree name in the attributes means replacing that tree. The field is then locked, and its
    // disabled state is what later tells a replacement from a new tree.
    if (!replaced.isEmpty()) {
        m_treeName->setText(replaced);
        m_treeName->setEnabled(false);
    }
    m_treePasswordExplanation->setText(text("_ARBWebSitePane_PasswordExplanation"));
    connect(m_startButton, &QPushButton::clicked, this, [this] { createOrUpdateTreeInfoAndStartUpload(); });
}

// Strips spaces and tabs from both ends and keeps those inside: "  My Tree " becomes "My Tree". A
// name of blanks alone comes out empty and is refused by the caller.
QString ARBWebSitePane::treeName() const
{
    QString name = m_treeName->text();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!name.isEmpty() && blank(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && blank(name.back()))
        name.chop(1);
    return name;
}

void ARBWebSitePane::createOrUpdateTreeInfoAndStartUpload()
{
    // One run at a time: the members hold the state of a single run, and a second would overwrite
    // the stream and folder in use.
    if (m_running)
        return;
    const QString name = treeName();
    if (name.isEmpty()) {
        ARBPaneSupport::showAlert(this, "_ARBWebSitePane_MissingSiteNameMessage",
                                  "_ARBWebSitePane_MissingSiteNameInformative");
        return;
    }
    const bool replace = !m_treeName->isEnabled();
    // A new name must be plain ASCII: "Müller" is refused because ü has the code 252. The name of
    // an existing tree is not checked, since the user cannot change it here.
    if (!replace && std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() > 127; })) {
        ARBPaneSupport::showAlert(this, "_ARBWebSitePane_IllegalCharactersInTreeNameMessage",
                                  "_ARBWebSitePane_IllegalCharactersInTreeNameInformative");
        return;
    }
    m_running = true;
    // The field of a new tree stays editable during the run, so the later uploads use this copy
    // and reach the tree that was created.
    m_runTreeName = name;
    m_startButton->setEnabled(false);
    const bool sent = m_client->send(
        createTreeConnection,
        TreePublishingService::createOrChangeTree(replace, attribute("loginName"), attribute("loginPassword"),
                                                  name, m_treePublic->isChecked(), m_treePassword->text()),
        nullptr, [this](const Result<QByteArray> &reply) {
            if (!reply) {
                failed(reply.error());
                return;
            }
            // Zero is the service's refusal and is reported as a duplicate name; any other number
            // lets the run go on.
            if (TreePublishingService::integerValue(*reply) == 0) {
                finish();
                ARBPaneSupport::showAlert(this, "_ARBWebSitePane_TreeDuplicateMessage",
                                          "_ARBWebSitePane_TreeDuplicateInformative");
                return;
            }
            startUpload();
        });
    // Nothing is under way if the request could not be sent, so the run is ended here and the
    // button works again.
    if (!sent) {
        finish();
        ARBPaneSupport::showConnectionError(this);
    }
}

// Second stage: writes the site into a temporary folder, packs it and hands the archive to
// uploadZIP. The export and zipping run to their end within this call, and a failure in either
// ends the run through failed.
void ARBWebSitePane::startUpload()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    // The folder is removed with its contents when this object is destroyed, so resetting m_work
    // is all the cleanup a run needs.
    m_work = std::make_unique<QTemporaryDir>();
    if (!context || !m_work->isValid()) {
        failed();
        return;
    }
    const QString site = m_work->filePath(u"site"_s);
    const QVariantMap description = functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    Result<void> written = success();
    {
        // The generator holds a plain pointer to the progress window. Declared first, the window
        // is destroyed last, and the block lets both go before zipping starts or an alert appears.
        const std::unique_ptr<Progress> progress =
            PublishingSeams::newProgress(ARBPaneSupport::windowOf(this));
        WebSiteExport generator(site, *context, description);
        generator.setProgressWindow(progress.get());
        written = generator.startExport();
    }
    if (!written) {
        failed(written.error());
        return;
    }
    // The archive lies beside the site folder, not in it, so it does not pack itself and survives
    // the folder's removal below.
    const QString zip = m_work->filePath(u"site.zip"_s);
    const Result<void> zipped = ZipWriter::zipFolderContents(site, zip);
    // The pages are no longer needed whether or not zipping worked; removing them now frees the
    // space during the upload.
    QDir(site).removeRecursively();
    if (!zipped) {
        qWarning("Error zipping the HTML Files: %s", qPrintable(zipped.error()));
        failed(zipped.error());
        return;
    }
    uploadZIP(zip);
}

// Sends the archive as a stream and reports its progress in a window. Both are members because
// they must outlive this call, until the reply arrives or finish drops them.
void ARBWebSitePane::uploadZIP(const QString &zipPath)
{
    m_uploadProgressWindow = PublishingSeams::newProgress(ARBPaneSupport::windowOf(this));
    m_uploadProgressWindow->setHeadline(text("_ARBWebSitePane_ProgressWindow_Headline"));
    m_uploadProgressWindow->setInformativeText(text("_ARBWebSitePane_ProgressWindow_Upload"));
    m_uploadProgressWindow->setIconName(u"LargeDotMacIcon.png"_s);
    m_uploadProgressWindow->setProgress(0);
    m_uploadProgressWindow->open();
    m_uploadStream = std::make_unique<PostingStream>(zipPath);
    // The stream has to be open before it is passed on, and its size is announced in the request.
    if (!m_uploadStream->open(QIODevice::ReadOnly)) {
        failed();
        return;
    }
    m_uploadStream->setProgressDelegate(this, [this](double fraction) { newPostProgress(fraction); });
    const bool sent =
        m_client->send(uploadConnection,
                       TreePublishingService::uploadTree(attribute("loginName"), attribute("loginPassword"),
                                                         m_runTreeName, m_uploadStream->size()),
                       m_uploadStream.get(), [this](const Result<QByteArray> &reply) {
                           // Window, stream and temporary folder are released before the reply is
                           // looked at, so success and failure both start from a clean state. The
                           // stream goes before the folder that holds its file.
                           if (m_uploadProgressWindow) {
                               m_uploadProgressWindow->close();
                               m_uploadProgressWindow.reset();
                           }
                           m_uploadStream.reset();
                           m_work.reset();
                           if (!reply) {
                               qWarning("Upload failed %s", qPrintable(reply.error()));
                               failed(reply.error());
                               return;
                           }
                           if (TreePublishingService::integerValue(*reply) == 0) {
                               failed();
                               return;
                           }
                           // The person index is sent only once the service has accepted the site.
                           uploadPersonInfo();
                       });
    if (!sent)
        failed();
}

// Called by the stream with the share sent so far, from 0 to 1. For an archive of 4 MB, a fraction
// of 0.5 sets the bar to 50 and the text to "2.00" and "4.00" megabytes.
void ARBWebSitePane::newPostProgress(double fraction)
{
    // A late call may find the window or stream already released.
    if (!m_uploadProgressWindow || !m_uploadStream)
        return;
    if (fraction < 0.99) {
        m_uploadProgressWindow->setProgress(fraction * 100);
        const double total = double(m_uploadStream->totalBytes());
        m_uploadProgressWindow->setProgressText(
            formatString(text("_ARBWebSitePane_ProgressWindow_ProgressStringUnderProgressBar"),
                         megabytes(total * fraction), megabytes(total)));
    } else {
        // From 0.99 on the figures are dropped, as what remains is mainly waiting for the
        // service's reply.
        m_uploadProgressWindow->setProgress(-1);
        m_uploadProgressWindow->setProgressText(QString());
    }
}

// Last stage: builds an index of the persons in the document and sends it for the tree just
// uploaded.
void ARBWebSitePane::uploadPersonInfo()
{
    m_uploadPersonInfoProgressWindow = PublishingSeams::newProgress(ARBPaneSupport::windowOf(this));
    m_uploadPersonInfoProgressWindow->setHeadline(
        text("_ARBWebSitePane_ProgressWindow_UploadPersonInfoHeadline"));
    m_uploadPersonInfoProgressWindow->setInformativeText(
        text("_ARBWebSitePane_ProgressWindow_UploadPersonInfoUpload"));
    m_uploadPersonInfoProgressWindow->setIconName(u"LargeDotMacIcon.png"_s);
    m_uploadPersonInfoProgressWindow->setProgress(-1);
    m_uploadPersonInfoProgressWindow->open();

    QList<Person *> persons;
    if (ObjectContext *context = functionPaneDescription()->managedObjectContext()) {
        const Result<QList<ManagedObject *>> fetched =
            context->executeFetchRequest(FetchRequest(u"Person"_s));
        // Objects that are not a Person are passed over by the cast.
        if (fetched)
            for (ManagedObject *object : *fetched)
                if (auto *person = dynamic_cast<Person *>(object))
                    persons.append(person);
    }
    const QVariantMap description = functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    // The index follows the same setting for living persons as the web site description. A missing
    // key reads as 0, so details are hidden only when the description asks for it.
    const QByteArray index = TreePublishingService::personIndex(
        persons, description.value(WebSiteExport::hideLivingPersonDetailsKey()).toInt() != 0);
    // The index is small enough to travel as the request's body, so no stream is given; its length
    // in bytes is stated when the request is built.
    TreePublishingService::Request request = TreePublishingService::uploadTreeInfo(
        attribute("loginName"), attribute("loginPassword"), m_runTreeName, index.size());
    request.body = index;
    const bool sent =
        m_client->send(uploadPersonInfoConnection, request, nullptr, [this](const Result<QByteArray> &reply) {
            if (m_uploadPersonInfoProgressWindow) {
                m_uploadPersonInfoProgressWindow->close();
                m_uploadPersonInfoProgressWindow.reset();
            }
            if (!reply) {
                qWarning("Upload person info failed %s", qPrintable(reply.error()));
                failed(reply.error());
                return;
            }
            if (TreePublishingService::integerValue(*reply) == 0) {
                failed();
                return;
            }
            // Copied first because finish clears m_runTreeName; without the copy the success pane
            // would get an empty tree name.
            const QString tree = m_runTreeName;
            finish();
            // The success pane builds the public address from loginName and treeName. It is
            // appended on a later turn of the event loop because this handler belongs to the pane
            // being left.
            ARBPaneSupport::appendPaneLater(this, u"ARBSuccessWebSitePane"_s,
                                            {{u"loginName"_s, attribute("loginName")},
                                             {u"loginPassword"_s, attribute("loginPassword")},
                                             {u"treeName"_s, tree}});
        });
    if (!sent)
        failed();
}

// Common end for a run that broke off. The run is cleared first, so the progress windows are gone
// and the button is enabled by the time the alert shows. A given reason is added in brackets, an
// empty one is left out.
void ARBWebSitePane::failed(const QString &reason)
{
    finish();
    QString informative = text("_ARBWebSitePane_UploadFailedInformative");
    if (!reason.isEmpty())
        informative += u" ("_s + reason + u')';
    PublishingSeams::showAlert(ARBPaneSupport::windowOf(this), text("_ARBWebSitePane_UploadFailedMessage"),
                               informative);
}

// Returns the pane to its idle state after success, refusal or failure. Whatever is not there is
// skipped, so it can be called at any stage of a run and more than once.
void ARBWebSitePane::finish()
{
    for (Progress *progress : {m_uploadProgressWindow.get(), m_uploadPersonInfoProgressWindow.get()})
        if (progress)
            progress->close();
    m_uploadProgressWindow.reset();
    m_uploadPersonInfoProgressWindow.reset();
    // The upload must be cancelled before the stream is reset, because the client may still be
    // reading from it.
    if (m_client)
        m_client->cancel(uploadConnection);
    m_uploadStream.reset();
    m_work.reset();
    // Clearing the flag lets the next click start a new run; the tree name of the old one is
    // dropped with it.
    m_running = false;
    m_runTreeName.clear();
    if (m_startButton)
        m_startButton->setEnabled(true);
}
