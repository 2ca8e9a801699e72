#pragma once
// Writes a folder onto a recordable disc or into a disc image file, with xorriso: an ISO 9660 image
// with Rock Ridge and Joliet names, the volume name given, the folder at the disc's top under the
// name given. It stands in for the desktop's disc recording: the drives are what
// "xorriso -devices" lists, and the image file is what the tests burn to.
//
// An image file is written beside its target under a unique name and moved over it only when
// xorriso succeeded, so a failed or cancelled run leaves an earlier image as it was. xorriso runs
// as a child process and streams the folder's files; this process holds none of them.
//
// Started on the main thread; the handlers are called there from the event loop, from inside the
// child's signals: a handler that drops the burner uses deleteLater.

#include "platform/foundation/Result.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryFile;

class DiscBurner final : public QObject {
    Q_OBJECT
public:
    struct Drive {
        QString device;      // "/dev/sr0"
        QString description; // vendor and model as the drive tells them
    };
    // Where a run writes: a drive's device or an image file's path.
    struct Target {
        enum class Kind { Drive, ImageFile };
        Kind kind = Kind::ImageFile;
        QString path;
    };

    // The xorriso program: the setting "DiscBurnerProgram" when set, else "xorriso" in PATH; empty
    // when there is none.
    static QString program();
    // The drives that can write; empty without any (or without xorriso). Blocks for a moment.
    static QList<Drive> availableDrives();
    // The drives of xorriso's "-devices" listing.
    static QList<Drive> drivesFromListing(const QByteArray &listing);
    // ISO 9660 allows 32 bytes of volume name: longer names are cut at a whole character.
    static QString volumeNameForName(const QString &name);
    // The program's arguments for writing folder (as discFolderName at the top) to the output.
    static QStringList arguments(const QString &folder, const QString &discFolderName,
                                 const QString &volumeName, const QString &output);
    // The percentage in one line of xorriso's progress reports; negative for other lines.
    static double progressInLine(const QByteArray &line);
    // The count of files added to the image so far in one such line; negative for other lines.
    static qint64 filesAddedInLine(const QByteArray &line);

    explicit DiscBurner(QObject *parent = nullptr);
    ~DiscBurner() override;

    // 0 to 100 while the medium is written.
    void setProgressHandler(std::function<void(double)> handler) { m_progressHandler = std::move(handler); }
    // Before writing, xorriso adds the files to the image (minutes for 100,000 in one folder): how
    // many it has added so far, about once a second.
    void setFilesAddedHandler(std::function<void(qint64)> handler)
    {
        m_filesAddedHandler = std::move(handler);
    }
    // Once per run: success, or a message saying what failed (xorriso's own words included).
    void setFinishedHandler(std::function<void(const Result<void> &)> handler)
    {
        m_finishedHandler = std::move(handler);
    }

    // Starts writing; the finished handler tells the outcome (also when it cannot start).
    void start(const QString &folder, const QString &discFolderName, const QString &volumeName,
               const Target &target);
    // Stops a running write; the finished handler then reports the cancel.
    void cancel();
    bool isRunning() const;

private:
    void readErrors();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void finish(const Result<void> &result);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryFile> m_partialImage; // an image file's run writes here first
    Target m_target;
    QByteArray m_pendingErrors; // the last, unfinished line of the program's reports
    QStringList m_problems;     // its FAILURE and SORRY lines
    bool m_cancelled = false;
    std::function<void(double)> m_progressHandler;
    std::function<void(qint64)> m_filesAddedHandler;
    std::function<void(const Result<void> &)> m_finishedHandler;
};
