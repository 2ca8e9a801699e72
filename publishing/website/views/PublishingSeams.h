#pragma once
// What every publishing pane asks of the desktop: alerts, progress sheets, file and folder choosers
// and the browser. Each is a seam that tests replace (an empty one restores the desktop's), shared
// by all publishing panes so that a test replaces it once. Main thread only.

#include <QStringList>

#include <functional>
#include <memory>

class Progress;
class QString;
class QUrl;
class QWidget;

namespace PublishingSeams {

using UrlOpener = std::function<bool(const QUrl &url)>;
// Asks for a folder on the window and calls chosen with it (never on cancel).
using FolderChooser =
    std::function<void(QWidget *window, const std::function<void(const QString &)> &chosen)>;
// Asks for a file to write (proposed: the path shown first) and calls chosen with it (never on cancel).
using SaveFileChooser = std::function<void(QWidget *window, const QString &proposed,
                                           const std::function<void(const QString &)> &chosen)>;
using AlertHandler = std::function<void(QWidget *window, const QString &message, const QString &informative)>;
// A warning with buttons (the first the default); answered gets the index of the one chosen, or
// the last (the cancel button) when the sheet is closed otherwise.
using QuestionHandler =
    std::function<void(QWidget *window, const QString &message, const QString &informative,
                       const QStringList &buttons, const std::function<void(int)> &answered)>;
// The progress of a run, shown on the window; the desktop's is the progress sheet.
using ProgressFactory = std::function<std::unique_ptr<Progress>(QWidget *window)>;

// Each answers the seam it replaces.
UrlOpener setUrlOpener(UrlOpener opener);
FolderChooser setFolderChooser(FolderChooser chooser);
SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);
AlertHandler setAlertHandler(AlertHandler handler);
ProgressFactory setProgressFactory(ProgressFactory factory);
QuestionHandler setQuestionHandler(QuestionHandler handler);

bool openUrl(const QUrl &url);
void chooseFolder(QWidget *window, const std::function<void(const QString &)> &chosen);
void chooseFileToSave(QWidget *window, const QString &proposed,
                      const std::function<void(const QString &)> &chosen);
// A window-modal alert sheet with the default button; the texts are shown as plain text.
void showAlert(QWidget *window, const QString &message, const QString &informative);
// The same for news that is no warning (a finished run), with the information icon.
void showMessage(QWidget *window, const QString &message, const QString &informative);
void ask(QWidget *window, const QString &message, const QString &informative, const QStringList &buttons,
         const std::function<void(int)> &answered);
std::unique_ptr<Progress> newProgress(QWidget *window);

} // namespace PublishingSeams
