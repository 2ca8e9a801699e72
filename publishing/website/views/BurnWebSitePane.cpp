/*
 * Drives a disc burn from a button click to the closing message. burn() exports the site into a
 * staging folder and showSetupSheet() asks for the target; the sheet's finished signal then leads
 * to setupSheetDidEnd(), which starts a DiscBurner whose finished handler calls burnFinished().
 * m_burnFolder carries the state across these steps: it names the staging folder and, while it is
 * not empty, makes burn() refuse a second run. Each path that ends a run therefore has to pass
 * through cleanUp(), which deletes the folder and empties the name.
 */
#include "publishing/website/views/BurnWebSitePane.h"

#include "app/ui/ProgressWindow.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "app/ui/Sheet.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/DiscBurner.h"
#include "publishing/website/views/LocalSitePaneSupport.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString cdNameKey = QStringLiteral("cdName");
// Where the last disc image went: the setup sheet proposes it again.
const QString imagePathKey = QStringLiteral("discImagePath");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

BurnWebSitePane::BurnWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

// The order matters: the burner reads from the staging folder, so it is deleted before cleanUp()
// removes that folder. Both the sheet and the burner are held by QPointer, which turns null when
// the object has already gone, so neither is deleted twice.
BurnWebSitePane::~BurnWebSitePane()
{
    if (m_setupSheet)
        delete m_setupSheet.data();
    delete m_burner.data(); // stops xorriso
    if (m_burnProgress)
        m_burnProgress->close();
    cleanUp();
}

QString BurnWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_BurnWebSitePaneName"_s);
}

QImage BurnWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"BurnListIcon.png"_s);
}

QVariant BurnWebSitePane::defaultValueForKey(const QString &key) const
{
    if (key == cdNameKey)
        return localizedString(u"_BurnWebSitePane_DefaultCDName"_s);
    // An empty path means that no image has been written yet; showSetupSheet() then builds a
    // proposal from the disc name.
    if (key == imagePathKey)
        return QString();
    return BaseFunctionPaneController::defaultValueForKey(key);
}

QWidget *BurnWebSitePane::buildInterface(const QString &)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = PublishingPaneLayout::newContent(content, text("_BurnWebSitePane_Explanation"));

    m_cdNameField = new QLineEdit(content);
    m_cdNameField->setObjectName(u"cdName"_s);
    LocalSitePaneSupport::addFieldRow(layout, content, text("_BurnWebSitePane_CDNameLabel"), m_cdNameField);
    m_burnButton = LocalSitePaneSupport::addStartButton(layout, content, text("_BurnWebSitePane_BurnButton"),
                                                        u"burnButton"_s);
    return content;
}

void BurnWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    LocalSitePaneSupport::bindSettingField(m_cdNameField, *this, cdNameKey);
    // Return in the name field starts a burn just as the button does; burn() itself ignores the
    // second of two starts.
    connect(m_cdNameField, &QLineEdit::returnPressed, this, [this] { burn(); });
    connect(m_burnButton, &QPushButton::clicked, this, [this] { burn(); });
}

// Keeps the field in step when the preference changes by another way than typing into it.
void BurnWebSitePane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    BaseFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    if (key == cdNameKey)
        LocalSitePaneSupport::showSetting(m_cdNameField, *this, key);
}

// Returns an empty path instead of "/HTML" when no run exists, so the result can't point at a
// folder in the root of the file system.
QString BurnWebSitePane::htmlFolderPath() const
{
    return m_burnFolder.isEmpty() ? QString() : m_burnFolder + u"/HTML"_s;
}

// True only while the burner runs. During the export and while the setup sheet is open this is
// false, although burn() already refuses a new run because m_burnFolder is set.
bool BurnWebSitePane::isBurning() const
{
    return m_burner && m_burner->isRunning();
}

// The check for an empty name must stay: QDir with an empty path stands for the current directory,
// which removeRecursively() would then delete. Emptying the name afterwards is what allows the
// next burn, and it makes a second call do nothing.
void BurnWebSitePane::cleanUp()
{
    if (m_burnFolder.isEmpty())
        return;
    QDir(m_burnFolder).removeRecursively();
    m_burnFolder.clear();
}

void BurnWebSitePane::burn()
{
    if (!m_burnFolder.isEmpty() || m_setupSheet)
        return; // a burn is under way
    // The sheet texts, the proposed file name and the disc name are all read from the preference
    // and not from the field, so the field's text has to be stored first.
    LocalSitePaneSupport::commitSettingField(m_cdNameField, *this, cdNameKey);
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    QWidget *window = contentView() ? contentView()->window() : nullptr;

    // A new, empty staging folder of this run only, in the program's data folder (a site can be
    // larger than a memory-backed temporary folder).
    const QString parent = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // QTemporaryDir creates only the last folder of its path, so the parent must exist beforehand,
    // which it may not on a first run.
    QDir().mkpath(parent);
    // QTemporaryDir replaces the six X with random characters, which gives each run a name of its
    // own.
    QTemporaryDir staging(parent + u"/Arborly Burn Folder-XXXXXX"_s);
    if (!staging.isValid()) {
        PublishingSeams::showAlert(window, text("_BurnWebSitePane_ExportFailed"),
                                   formatString(text("_WebSiteExport_FolderNotCreated"), parent));
        return;
    }
    // The folder has to outlive this function, because the setup sheet and the burner work after
    // it returns. Without this line the local object would delete the folder on return; from here
    // on cleanUp() is responsible for it.
    staging.setAutoRemove(false);
    // Set before the export so that a further call of burn() during writeSite() returns at the
    // top.
    m_burnFolder = staging.path();

    const Result<void> written = LocalSitePaneSupport::writeSite(*this, *context, htmlFolderPath(), window);
    if (!written) {
        cleanUp();
        PublishingSeams::showAlert(window, text("_BurnWebSitePane_ExportFailed"), written.error());
        return;
    }
    if (DiscBurner::program().isEmpty()) {
        // Nothing can burn: say so rather than stop in silence.
        cleanUp();
        PublishingSeams::showAlert(window, text("_BurnWebSitePane_NoTrackMessage"),
                                   text("_BurnWebSitePane_NoBurnProgram"));
        return;
    }
    // The run stays open when burn() returns: the staging folder waits for the sheet's result in
    // setupSheetDidEnd().
    showSetupSheet();
}

void BurnWebSitePane::showSetupSheet()
{
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    auto *sheet = new QDialog(window);
    sheet->setObjectName(u"BurnSetupSheet"_s);
    sheet->setWindowTitle(text("_BurnWebSitePane_SetupHeadline"));
    auto *layout = new QVBoxLayout(sheet);
    auto *headline = new QLabel(text("_BurnWebSitePane_SetupHeadline"), sheet);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    auto *informative = new QLabel(
        formatString(text("_BurnWebSitePane_SetupInformative"), valueForKey(cdNameKey).toString()), sheet);
    // The disc name is typed by the user; as plain text a name such as "<b>Family</b>" is shown
    // literally and not read as markup.
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    layout->addWidget(informative);

    auto *grid = new QGridLayout;
    auto *driveLabel = new QLabel(text("_BurnWebSitePane_DriveLabel"), sheet);
    grid->addWidget(driveLabel, 0, 0);
    m_driveChoice = new QComboBox(sheet);
    m_driveChoice->setObjectName(u"driveChoice"_s);
    driveLabel->setBuddy(m_driveChoice);
    // The visible text is for the user, while the item data holds the bare device that is later
    // passed to the burner. A drive "Writer" at "/dev/sr0" reads "Writer (/dev/sr0)".
    for (const DiscBurner::Drive &drive : DiscBurner::availableDrives())
        m_driveChoice->addItem(
            drive.description.isEmpty() ? drive.device : drive.description + u" ("_s + drive.device + u')',
            drive.device);
    // Empty item data marks the image file entry. Both showImageChoice below and
    // setupSheetDidEnd() recognise it by that, so a drive must not be added with an empty device.
    m_driveChoice->addItem(text("_BurnWebSitePane_ImageFileEntry"), QString());
    // Selects the first drive found, or the image file entry when there is no drive, since that
    // entry is added last.
    m_driveChoice->setCurrentIndex(0);
    grid->addWidget(m_driveChoice, 0, 1, 1, 2);

    auto *imageLabel = new QLabel(text("_BurnWebSitePane_ImageFileLabel"), sheet);
    grid->addWidget(imageLabel, 1, 0);
    m_imagePathField = new QLineEdit(sheet);
    m_imagePathField->setObjectName(u"imagePath"_s);
    imageLabel->setBuddy(m_imagePathField);
    QString proposed = valueForKey(imagePathKey).toString();
    // A slash in the disc name would split the path into folders, so it becomes a hyphen:
    // "Smith/Jones" gives "~/Smith-Jones.iso". The "~" stays in the field and is expanded only
    // when the path is used.
    if (proposed.isEmpty())
        proposed = u"~/"_s + QString(valueForKey(cdNameKey).toString()).replace(u'/', u'-') + u".iso"_s;
    m_imagePathField->setText(proposed);
    m_imagePathField->setMinimumWidth(320);
    grid->addWidget(m_imagePathField, 1, 1);
    auto *choose = new QPushButton(text("_BurnWebSitePane_ChooseImageButton"), sheet);
    choose->setObjectName(u"chooseImageButton"_s);
    grid->addWidget(choose, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox(sheet);
    m_setupCancelButton =
        buttons->addButton(text("_BurnWebSitePane_SetupCancelButton"), QDialogButtonBox::RejectRole);
    m_setupBurnButton =
        buttons->addButton(text("_BurnWebSitePane_SetupBurnButton"), QDialogButtonBox::AcceptRole);
    m_setupBurnButton->setDefault(true);
    layout->addWidget(buttons);

    const auto showImageChoice = [this, imageLabel, choose] {
        const bool image = m_driveChoice->currentData().toString().isEmpty();
        imageLabel->setEnabled(image);
        m_imagePathField->setEnabled(image);
        choose->setEnabled(image);
    };
    // The first selection was made before the signal is connected, so the image row's state has to
    // be set once by hand.
    showImageChoice();
    connect(m_driveChoice, &QComboBox::currentIndexChanged, sheet, showImageChoice);
    connect(choose, &QPushButton::clicked, sheet, [this, sheet] {
        PublishingSeams::chooseFileToSave(sheet, LocalSitePaneSupport::expandedPath(m_imagePathField->text()),
                                          [this](const QString &path) {
                                              // setupSheetDidEnd() sets this member to null, so a
                                              // path that is chosen after the sheet has ended is
                                              // dropped.
                                              if (m_imagePathField)
                                                  m_imagePathField->setText(path);
                                          });
    });
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    // Accepting and rejecting both end in this one signal, so a cancelled sheet also reaches
    // setupSheetDidEnd(), which then removes the staging folder.
    connect(sheet, &QDialog::finished, this,
            [this](int result) { setupSheetDidEnd(result == QDialog::Accepted); });
    m_setupSheet = sheet;
    Sheet::show(sheet, window);
}

// Reads the choices out of the sheet first, as its widgets are given up before the burn starts.
// From there on the local target holds all that the burn needs.
void BurnWebSitePane::setupSheetDidEnd(bool burnIt)
{
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    DiscBurner::Target target;
    if (m_setupSheet) {
        const QString device = m_driveChoice->currentData().toString();
        target.kind =
            device.isEmpty() ? DiscBurner::Target::Kind::ImageFile : DiscBurner::Target::Kind::Drive;
        target.path = device.isEmpty()
                          ? LocalSitePaneSupport::expandedPath(m_imagePathField->text().trimmed())
                          : device;
        // Remembered only when an image is really to be written, so cancelling or choosing a drive
        // leaves the last proposal as it was. The path is stored as typed, with its "~"
        // unexpanded.
        if (burnIt && device.isEmpty())
            setValueForKey(m_imagePathField->text().trimmed(), imagePathKey);
        m_setupSheet->hide();
        // This runs inside the sheet's own finished signal, so the sheet may be deleted only after
        // control is back in the event loop. The pointers to its children are set to null at once,
        // because they would dangle later.
        m_setupSheet->deleteLater();
        m_setupSheet.clear();
        m_driveChoice = nullptr;
        m_imagePathField = nullptr;
        m_setupBurnButton = nullptr;
        m_setupCancelButton = nullptr;
    }
    if (!burnIt) {
        cleanUp();
        return;
    }
    m_burnProgress = PublishingSeams::newProgress(window);
    m_burnProgress->setIconName(u"BurnListIcon.png"_s);
    m_burnProgress->setHeadline(text("_BurnWebSitePane_ProgressHeadline"));
    m_burnProgress->setInformativeText(
        formatString(text("_BurnWebSitePane_ProgressInformative"), valueForKey(cdNameKey).toString()));
    // Until xorriso writes, it adds the files: the bar turns and the count shows under it.
    m_burnProgress->setProgress(-1);
    qint64 files = 0;
    // Counts the files in all subfolders, so that the progress text can name a total from its
    // first display, before the burner has reported anything.
    for (QDirIterator it(htmlFolderPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++files;
    m_burnProgress->setProgressText(formatString(text("_BurnWebSitePane_ProgressFilesAdded"), 0, files));
    // Kept for burnFinished(), which chooses its message by the kind of target and names the
    // image's path.
    m_target = target;
    auto *burner = new DiscBurner(this);
    m_burner = burner;
    // Only the real progress window offers a cancel action that stops the burner at once. For
    // another kind of Progress the cast gives null, and the handlers below ask isCancelled() at
    // each report instead.
    if (auto *sheet = dynamic_cast<ProgressWindowAdapter *>(m_burnProgress.get()))
        sheet->window().setCancelAction([burner] { burner->cancel(); });
    // The first percentage ends the phase of adding files, so the count below the bar is removed.
    // The check for null covers reports that arrive after burnFinished() has dropped the progress.
    burner->setProgressHandler([this, burner](double percent) {
        if (!m_burnProgress)
            return;
        m_burnProgress->setProgress(percent);
        m_burnProgress->setProgressText(QString());
        if (m_burnProgress->isCancelled())
            burner->cancel();
    });
    burner->setFilesAddedHandler([this, burner, files](qint64 added) {
        if (!m_burnProgress)
            return;
        m_burnProgress->setProgressText(
            formatString(text("_BurnWebSitePane_ProgressFilesAdded"), added, files));
        if (m_burnProgress->isCancelled())
            burner->cancel();
    });
    // The burner is calling this handler, so it must not be deleted here directly; deleteLater()
    // waits until the call has returned.
    burner->setFinishedHandler([this, burner](const Result<void> &result) {
        burner->deleteLater();
        burnFinished(result);
    });
    m_burnProgress->open();
    burner->start(htmlFolderPath(), u"HTML"_s, valueForKey(cdNameKey).toString(), target);
}

void BurnWebSitePane::burnFinished(const Result<void> &result)
{
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    if (m_burnProgress) {
        m_burnProgress->close();
        m_burnProgress.reset();
    }
    // Done for success and failure alike and before the message appears, so the pane can take a
    // new burn from then on. The message needs only m_target, not the folder.
    cleanUp();
    if (!result)
        PublishingSeams::showAlert(window, text("_BurnWebSitePane_BurnFailedMessage"), result.error());
    else if (m_target.kind == DiscBurner::Target::Kind::ImageFile)
        PublishingSeams::showMessage(
            window, text("_BurnWebSitePane_ImageWrittenMessage"),
            formatString(text("_BurnWebSitePane_ImageWrittenInformative"), m_target.path));
    else
        PublishingSeams::showMessage(window, text("_BurnWebSitePane_DiscBurnedMessage"), QString());
}
