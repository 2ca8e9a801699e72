#include "publishing/website/views/PublishingSeams.h"

#include "app/ui/ProgressWindowAdapter.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <utility>

namespace PublishingSeams {

namespace {

struct Seams {
    UrlOpener urlOpener;
    FolderChooser folderChooser;
    SaveFileChooser saveFileChooser;
    AlertHandler alertHandler;
    ProgressFactory progressFactory;
};

Seams &seams()
{
    static Seams installed;
    return installed;
}

} // namespace

UrlOpener setUrlOpener(UrlOpener opener)
{
    return std::exchange(seams().urlOpener, std::move(opener));
}

FolderChooser setFolderChooser(FolderChooser chooser)
{
    return std::exchange(seams().folderChooser, std::move(chooser));
}

SaveFileChooser setSaveFileChooser(SaveFileChooser chooser)
{
    return std::exchange(seams().saveFileChooser, std::move(chooser));
}

AlertHandler setAlertHandler(AlertHandler handler)
{
    return std::exchange(seams().alertHandler, std::move(handler));
}

ProgressFactory setProgressFactory(ProgressFactory factory)
{
    return std::exchange(seams().progressFactory, std::move(factory));
}

bool openUrl(const QUrl &url)
{
    return seams().urlOpener ? seams().urlOpener(url) : QDesktopServices::openUrl(url);
}

void chooseFolder(QWidget *window, const std::function<void(const QString &)> &chosen)
{
    if (seams().folderChooser) {
        seams().folderChooser(window, chosen);
        return;
    }
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString &path) { chosen(path); });
    dialog->open();
}

void chooseFileToSave(QWidget *window, const QString &proposed,
                      const std::function<void(const QString &)> &chosen)
{
    if (seams().saveFileChooser) {
        seams().saveFileChooser(window, proposed, chosen);
        return;
    }
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposed);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString &path) { chosen(path); });
    dialog->open();
}

namespace {

void showBox(QMessageBox::Icon icon, QWidget *window, const QString &message, const QString &informative)
{
    if (seams().alertHandler) {
        seams().alertHandler(window, message, informative);
        return;
    }
    auto *box = new QMessageBox(icon, message, message, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace

void showAlert(QWidget *window, const QString &message, const QString &informative)
{
    showBox(QMessageBox::Warning, window, message, informative);
}

void showMessage(QWidget *window, const QString &message, const QString &informative)
{
    showBox(QMessageBox::Information, window, message, informative);
}

std::unique_ptr<Progress> newProgress(QWidget *window)
{
    if (seams().progressFactory)
        return seams().progressFactory(window);
    return std::make_unique<ProgressWindowAdapter>(window);
}

} // namespace PublishingSeams
