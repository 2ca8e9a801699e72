#include "publishing/website/views/HardDiskWebSitePane.h"

#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExport.h"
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

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(text("_HardDiskWebSitePane_PathLabel"), content));
    m_pathTextField = new QLineEdit(content);
    m_pathTextField->setObjectName(u"pathTextField"_s);
    pathRow->addWidget(m_pathTextField, 1);
    m_changePathButton = new QPushButton(text("_HardDiskWebSitePane_ChangePathButton"), content);
    m_changePathButton->setObjectName(u"changePathButton"_s);
    pathRow->addWidget(m_changePathButton);
    layout->addLayout(pathRow);

    m_openInBrowser = new QCheckBox(text("_HardDiskWebSitePane_OpenInBrowser"), content);
    m_openInBrowser->setObjectName(u"openInSafariAfterExport"_s);
    layout->addWidget(m_openInBrowser);

    auto *startRow = new QHBoxLayout;
    startRow->addStretch(1);
    m_startButton = new QPushButton(text("_HardDiskWebSitePane_StartExportButton"), content);
    m_startButton->setObjectName(u"startButton"_s);
    m_startButton->setDefault(true);
    startRow->addWidget(m_startButton);
    layout->addLayout(startRow);
    layout->addStretch(1);
    return content;
}

void HardDiskWebSitePane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    m_pathTextField->setText(valueForKey(exportPathKey).toString());
    m_openInBrowser->setChecked(valueForKey(openInBrowserKey).toInt() != 0);
    connect(m_pathTextField, &QLineEdit::editingFinished, this, [this] {
        if (m_pathTextField->text() != valueForKey(exportPathKey).toString())
            setValueForKey(m_pathTextField->text(), exportPathKey);
    });
    connect(m_openInBrowser, &QCheckBox::toggled, this,
            [this](bool on) { setValueForKey(on, openInBrowserKey); });
    connect(m_changePathButton, &QPushButton::clicked, this, [this] { changePath(); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { startExport(); });
}

void HardDiskWebSitePane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    BaseFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    if (key == exportPathKey && m_pathTextField && m_pathTextField->text() != valueForKey(key).toString())
        m_pathTextField->setText(valueForKey(key).toString());
}

QString HardDiskWebSitePane::expandedExportPath() const
{
    QString path = valueForKey(exportPathKey).toString();
    if (path == u"~"_s || path.startsWith(u"~/"_s))
        path = QDir::homePath() + path.mid(1);
    return path;
}

void HardDiskWebSitePane::changePath()
{
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    PublishingSeams::chooseFolder(window,
                                  [this](const QString &path) { setValueForKey(path, exportPathKey); });
}

void HardDiskWebSitePane::startExport()
{
    // A path typed but not yet confirmed counts.
    if (m_pathTextField && m_pathTextField->text() != valueForKey(exportPathKey).toString())
        setValueForKey(m_pathTextField->text(), exportPathKey);
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return;
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    const QString path = expandedExportPath();
    const QVariantMap description = functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    Result<void> written = success();
    {
        const std::unique_ptr<Progress> progress = PublishingSeams::newProgress(window);
        WebSiteExport generator(path, *context, description);
        generator.setProgressWindow(progress.get());
        written = generator.startExport();
    }
    if (!written) {
        PublishingSeams::showAlert(window, text("_HardDiskWebSitePane_ExportFailed"), written.error());
        return;
    }
    if (valueForKey(openInBrowserKey).toInt())
        PublishingSeams::openUrl(QUrl::fromLocalFile(QDir(path).filePath(u"index.html"_s)));
}
