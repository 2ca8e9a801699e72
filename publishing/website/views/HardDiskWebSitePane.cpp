/*
 * Lets the user pick a folder, writes the generated site into it and then opens its index.html.
 * The two preferences are the state everything passes through: the path field, the checkbox and
 * the folder chooser write to them, and the export reads them back instead of asking the widgets.
 * The widgets made in buildInterface must exist before nibDidLoad fills and connects them. Form
 * rows, path expansion and the writing itself come from LocalSitePaneSupport, while dialogs and
 * the browser go through PublishingSeams.
 */
#include "publishing/website/views/HardDiskWebSitePane.h"

#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/views/LocalSitePaneSupport.h"
#include "publishing/website/views/PublishingPaneLayout.h"
#include "publishing/website/views/PublishingSeams.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString exportPathKey = QStringLiteral("exportPath");
const QString openInBrowserKey = QStringLiteral("openInSafariAfterExport");

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

// The seam is shared by the publishing panes, so a replacement made here is not limited to this
// one. Keep the returned function to put the previous one back.
HardDiskWebSitePane::UrlOpener HardDiskWebSitePane::setUrlOpener(UrlOpener opener)
{
    return PublishingSeams::setUrlOpener(std::move(opener));
}

HardDiskWebSitePane::FolderChooser HardDiskWebSitePane::setFolderChooser(FolderChooser chooser)
{
    return PublishingSeams::setFolderChooser(std::move(chooser));
}

HardDiskWebSitePane::AlertHandler HardDiskWebSitePane::setAlertHandler(AlertHandler handler)
{
    return PublishingSeams::setAlertHandler(std::move(handler));
}

HardDiskWebSitePane::ProgressFactory HardDiskWebSitePane::setProgressFactory(ProgressFactory factory)
{
    return PublishingSeams::setProgressFactory(std::move(factory));
}

HardDiskWebSitePane::HardDiskWebSitePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

HardDiskWebSitePane::~HardDiskWebSitePane() = default;

QString HardDiskWebSitePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_HardDiskWebSitePaneName"_s);
}

QImage HardDiskWebSitePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"HardDiskWebSiteListIcon.png"_s);
}

// The path keeps its "~" in the preference and is expanded only on use, so the same default fits
// any home folder. Other keys fall through to the base class.
QVariant HardDiskWebSitePane::defaultValueForKey(const QString &key) const
{
    if (key == exportPathKey)
        return u"~/Desktop/Website"_s;
    if (key == openInBrowserKey)
        return true;
    return BaseFunctionPaneController::defaultValueForKey(key);
}

QWidget *HardDiskWebSitePane::buildInterface(const QString &)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = PublishingPaneLayout::newContent(content, text("_HardDiskWebSitePane_Explanation"));

    m_pathTextField = new QLineEdit(content);
    m_pathTextField->setObjectName(u"pathTextField"_s);
    // The row comes back so that the button can be placed behind the stretched field.
    QHBoxLayout *pathRow = LocalSitePaneSupport::addFieldRow(
        layout, content, text("_HardDiskWebSitePane_PathLabel"), m_pathTextField);
    m_changePathButton = new QPushButton(text("_HardDiskWebSitePane_ChangePathButton"), content);
    m_changePathButton->setObjectName(u"changePathButton"_s);
    pathRow->addWidget(m_changePathButton);

    m_openInBrowser = new QCheckBox(text("_HardDiskWebSitePane_OpenInBrowser"), content);
    m_openInBrowser->setObjectName(u"openInSafariAfterExport"_s);
    layout->addWidget(m_openInBrowser);

    m_startButton = LocalSitePaneSupport::addStartButton(
        layout, content, text("_HardDiskWebSitePane_StartExportButton"), u"startButton"_s);
    return content;
}

void HardDiskWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    LocalSitePaneSupport::bindSettingField(m_pathTextField, *this, exportPathKey);
    // The box is set before its signal is connected, so showing the stored value doesn't write it
    // back as a change.
    m_openInBrowser->setChecked(valueForKey(openInBrowserKey).toInt() != 0);
    connect(m_openInBrowser, &QCheckBox::toggled, this,
            [this](bool on) { setValueForKey(on, openInBrowserKey); });
    connect(m_changePathButton, &QPushButton::clicked, this, [this] { changePath(); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { startExport(); });
}

// Brings a path stored by changePath into the field, since changePath itself touches only the
// preference.
void HardDiskWebSitePane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    BaseFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    if (key == exportPathKey)
        LocalSitePaneSupport::showSetting(m_pathTextField, *this, key);
}

QString HardDiskWebSitePane::expandedExportPath() const
{
    return LocalSitePaneSupport::expandedPath(valueForKey(exportPathKey).toString());
}

// The chosen path arrives through the callback, possibly after this method has returned. With the
// desktop's dialog, cancelling makes no call and leaves the preference as it was.
void HardDiskWebSitePane::changePath()
{
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    PublishingSeams::chooseFolder(window,
                                  [this](const QString &path) { setValueForKey(path, exportPathKey); });
}

void HardDiskWebSitePane::startExport()
{
    // A path typed but not confirmed must reach the preference first, because expandedExportPath
    // reads the preference and not the field.
    LocalSitePaneSupport::commitSettingField(m_pathTextField, *this, exportPathKey);
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    const QString path = expandedExportPath();
    const Result<void> written = LocalSitePaneSupport::writeSite(*this, *context, path, window);
    if (!written) {
        PublishingSeams::showAlert(window, text("_HardDiskWebSitePane_ExportFailed"), written.error());
        return;
    }
    // Reached only after a successful write. For the folder "/tmp/My Site" the file is "/tmp/My
    // Site/index.html", and fromLocalFile turns that path into a file URL.
    if (valueForKey(openInBrowserKey).toInt())
        PublishingSeams::openUrl(QUrl::fromLocalFile(QDir(path).filePath(u"index.html"_s)));
}
