/*
 * Routes the publishing panes' contact with the desktop through replaceable functions: opening
 * addresses, file dialogs, alerts, questions and progress. Each call looks first for an installed
 * function and falls back to the Qt version when the slot is empty. The slots are one state for
 * the whole program, so a replacement stays in force until another is set. The Qt dialogs don't
 * block, so results arrive through callbacks after the call has returned.
 */
#include "publishing/website/views/PublishingSeams.h"

#include "app/ui/ProgressWindowAdapter.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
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
    QuestionHandler questionHandler;
};

Seams &seams()
{
    // Built on first use, so a setter works even during the static initialisation of another
    // source file.
    static Seams installed;
    return installed;
}

} // namespace

UrlOpener setUrlOpener(UrlOpener opener)
{
    // The exchange stores the new function and returns the old one in one step, which lets a
    // caller restore it later.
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

QuestionHandler setQuestionHandler(QuestionHandler handler)
{
    return std::exchange(seams().questionHandler, std::move(handler));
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
    // The dialog frees itself once closed, which matters when window is null and no parent would
    // delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::WindowModal);
    // The callback is copied into the lambda because the referenced one may be gone when the user
    // decides. Cancelling doesn't emit fileSelected, so chosen is then not called.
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
    // Accepts a name that doesn't exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposed);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString &path) { chosen(path); });
    dialog->open();
}

namespace {

// An installed handler doesn't receive the icon, so it can't tell a warning from a plain message.
void showBox(QMessageBox::Icon icon, QWidget *window, const QString &message, const QString &informative)
{
    if (seams().alertHandler) {
        seams().alertHandler(window, message, informative);
        return;
    }
    auto *box = new QMessageBox(icon, message, message, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps a message containing "<" or "&" from being read as markup.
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

// Answers with the position of the pressed button in buttons. The first is the default and the
// last the one Escape stands for, so callers should put the harmless choice last.
void ask(QWidget *window, const QString &message, const QString &informative, const QStringList &buttons,
         const std::function<void(int)> &answered)
{
    if (seams().questionHandler) {
        seams().questionHandler(window, message, informative, buttons, answered);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    box->setWindowModality(Qt::WindowModal);
    QList<QAbstractButton *> made;
    // Three buttons get the roles accept, action and reject in that order. A single button is
    // accept, as the test for the first comes before the test for the last.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        made.append(box->addButton(buttons.at(i), i == 0                    ? QMessageBox::AcceptRole
                                                  : i + 1 == buttons.size() ? QMessageBox::RejectRole
                                                                            : QMessageBox::ActionRole));
    if (!made.isEmpty()) {
        box->setDefaultButton(qobject_cast<QPushButton *>(made.front()));
        box->setEscapeButton(made.back());
    }
    // The signal's own number is ignored: the platform may arrange buttons by role, so only the
    // order in made matches the caller's list.
    QObject::connect(box, &QMessageBox::finished, box, [box, made, answered](int) {
        const qsizetype index = made.indexOf(box->clickedButton());
        if (answered)
            answered(int(index < 0 ? made.size() - 1 : index));
    });
    box->open();
}

// The caller owns the result, and whatever an installed factory returns is passed on unchecked.
std::unique_ptr<Progress> newProgress(QWidget *window)
{
    if (seams().progressFactory)
        return seams().progressFactory(window);
    return std::make_unique<ProgressWindowAdapter>(window);
}

} // namespace PublishingSeams
