/*
 * Burns a folder by driving the xorriso program as a child process and turning its text reports
 * into handler calls. start picks the output, builds the command line and launches the child;
 * readErrors cuts the child's standard error into lines for the progress, file-count and problem
 * patterns; processFinished turns the exit into an outcome. Outcomes leave through finish, which
 * drops the temporary image before it tells the caller. The static helpers hold the parsing and
 * naming rules and need no burner object.
 */
#include "publishing/website/DiscBurner.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// xorriso's reports: severity words, the writing line with its percentage.
const QRegularExpression problemLine(u"^xorriso : (FAILURE|SORRY|FATAL|ABORT) : (.*)$"_s);
const QRegularExpression writingLine(u"Writing:\\s+\\d+s\\s+([0-9]+(?:\\.[0-9]+)?)%"_s);
const QRegularExpression filesAddedLine(u"UPDATE :\\s+([0-9]+) files added"_s);
const QRegularExpression deviceLine(u"-dev '([^']+)'[^:]*:\\s*(.*)$"_s);

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

QString DiscBurner::program()
{
    const QString configured = UserDefaults::standard().string(u"DiscBurnerProgram"_s);
    // A configured path that is not executable gives an empty result and does not fall back to
    // PATH, so a wrong setting shows up as a missing program.
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? configured : QString();
    return QStandardPaths::findExecutable(u"xorriso"_s);
}

// Lines that do not match are skipped. A line such as "0 -dev '/dev/sr0' rwrw-- : 'VENDOR'
// 'MODEL'" gives the device /dev/sr0; the text after the colon loses its quotes and padding and
// becomes "VENDOR MODEL".
QList<DiscBurner::Drive> DiscBurner::drivesFromListing(const QByteArray &listing)
{
    QList<Drive> drives;
    for (const QByteArray &line : listing.split('\n')) {
        const QRegularExpressionMatch match = deviceLine.match(QString::fromLocal8Bit(line.trimmed()));
        if (!match.hasMatch())
            continue;
        QString description = match.captured(2).trimmed();
        description.remove(u'\'');
        drives.append({match.captured(1), description.simplified()});
    }
    return drives;
}

QList<DiscBurner::Drive> DiscBurner::availableDrives()
{
    const QString xorriso = program();
    if (xorriso.isEmpty())
        return {};
    QProcess listing;
    listing.start(xorriso, {u"-devices"_s});
    if (!listing.waitForFinished(15000)) {
        listing.kill();
        listing.waitForFinished();
        return {};
    }
    return drivesFromListing(listing.readAllStandardOutput());
}

// The limit counts UTF-8 bytes, so the size is measured again after each cut: 20 times "é" is 40
// bytes and shrinks to 16 characters. A surrogate pair goes as a whole, since half of one is no
// valid character.
QString DiscBurner::volumeNameForName(const QString &name)
{
    QString volume = name.simplified();
    while (volume.toUtf8().size() > 32)
        volume.chop(volume.size() >= 2 && volume.at(volume.size() - 1).isLowSurrogate() ? 2 : 1);
    return volume;
}

QStringList DiscBurner::arguments(const QString &folder, const QString &discFolderName,
                                  const QString &volumeName, const QString &output)
{
    // Names are read and written as UTF-8 whatever the locale; any problem ends the run with a
    // non-zero exit; an empty volume name would leave xorriso's own default.
    QStringList arguments{u"-abort_on"_s,      u"FAILURE"_s, u"-return_with"_s, u"SORRY"_s, u"32"_s,
                          u"-local_charset"_s, u"UTF-8"_s,   u"-outdev"_s,      output};
    const QString volume = volumeNameForName(volumeName);
    if (!volume.isEmpty())
        arguments << u"-volid"_s << volume;
    // xorriso carries out its commands in order, so -commit, which writes the result, has to
    // follow the mapping.
    arguments << u"-joliet"_s << u"on"_s << u"-rockridge"_s << u"on"_s << u"-map"_s << folder
              << u'/' + discFolderName << u"-commit"_s;
    return arguments;
}

// -1 marks a line without a percentage, since 0 is a valid one; "Writing: 4096s 12.5%" gives 12.5.
double DiscBurner::progressInLine(const QByteArray &line)
{
    const QRegularExpressionMatch match = writingLine.match(QString::fromLatin1(line));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

qint64 DiscBurner::filesAddedInLine(const QByteArray &line)
{
    const QRegularExpressionMatch match = filesAddedLine.match(QString::fromLatin1(line));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

DiscBurner::DiscBurner(QObject *parent) : QObject(parent) {}

DiscBurner::~DiscBurner()
{
    // Disconnecting first keeps the killed child's signals out of a half-destroyed object, so the
    // finished handler is not called. The wait makes sure the child no longer writes when the
    // temporary image is removed.
    if (isRunning()) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished();
    }
}

bool DiscBurner::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void DiscBurner::start(const QString &folder, const QString &discFolderName, const QString &volumeName,
                       const Target &target)
{
    m_target = target;
    m_problems.clear();
    m_pendingErrors.clear();
    m_cancelled = false;
    const QString xorriso = program();
    if (xorriso.isEmpty()) {
        finish(Error{text("_BurnWebSitePane_NoBurnProgram")});
        return;
    }
    QString output;
    if (target.kind == Target::Kind::ImageFile) {
        const QFileInfo image(target.path);
        if (target.path.isEmpty() || !image.dir().exists()) {
            finish(Error{formatString(text("_BurnWebSitePane_ImageNotWritten"), target.path)});
            return;
        }
        // The new image grows beside the old one and replaces it only when it is whole.
        m_partialImage = std::make_unique<QTemporaryFile>(image.absoluteFilePath() + u".XXXXXX.part"_s);
        if (!m_partialImage->open()) {
            finish(Error{formatString(text("_BurnWebSitePane_ImageNotWritten"), target.path)});
            return;
        }
        // Only the reserved name is needed: xorriso opens the file itself, and closing a
        // QTemporaryFile does not delete it. The stdio: prefix makes xorriso treat the path as a
        // plain file and not as an optical drive.
        m_partialImage->close();
        output = u"stdio:"_s + m_partialImage->fileName();
    } else {
        output = target.path;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process.get(), &QProcess::readyReadStandardError, this, &DiscBurner::readErrors);
    connect(m_process.get(), &QProcess::finished, this, &DiscBurner::processFinished);
    // A program that fails to start sends no finished signal, so this is its only way to an
    // outcome. Other errors are left to processFinished, or a crash would be reported twice.
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(Error{text("_BurnWebSitePane_NoBurnProgram")});
    });
    m_process->start(xorriso, arguments(folder, discFolderName, volumeName, output));
}

void DiscBurner::cancel()
{
    if (!isRunning())
        return;
    m_cancelled = true;
    m_process->terminate();
}

void DiscBurner::readErrors()
{
    m_pendingErrors += m_process->readAllStandardError();
    qsizetype end = 0;
    // A read can stop in mid-line, so only text up to a newline is parsed and the rest waits in
    // m_pendingErrors for the next call.
    while ((end = m_pendingErrors.indexOf('\n')) >= 0) {
        const QByteArray line = m_pendingErrors.left(end).trimmed();
        m_pendingErrors.remove(0, end + 1);
        const double percent = progressInLine(line);
        if (percent >= 0 && m_progressHandler)
            m_progressHandler(std::min(percent, 100.0));
        const qint64 added = filesAddedInLine(line);
        if (added >= 0 && m_filesAddedHandler)
            m_filesAddedHandler(added);
        const QRegularExpressionMatch problem = problemLine.match(QString::fromLocal8Bit(line));
        if (problem.hasMatch())
            m_problems.append(problem.captured(2).trimmed());
    }
}

void DiscBurner::processFinished(int exitCode, QProcess::ExitStatus status)
{
    readErrors();
    // The last line may lack its newline; adding one pushes it through the parser, so that a final
    // problem report reaches m_problems before the message is built.
    if (!m_pendingErrors.trimmed().isEmpty()) {
        m_pendingErrors += '\n';
        readErrors();
    }
    // Tested before the exit status, because a terminated child would otherwise be reported as a
    // failed burn.
    if (m_cancelled) {
        finish(Error{text("_BurnWebSitePane_BurnCancelled")});
        return;
    }
    if (status != QProcess::NormalExit || exitCode != 0) {
        const QString why = m_problems.isEmpty() ? QString::number(exitCode) : m_problems.join(u'\n');
        finish(Error{formatString(text("_BurnWebSitePane_BurnFailed"), why)});
        return;
    }
    if (m_target.kind == Target::Kind::ImageFile) {
        const QString partial = m_partialImage->fileName();
        // QFile::rename does not overwrite an existing file, so the earlier image has to go first.
        QFile::remove(m_target.path);
        if (!QFile::rename(partial, m_target.path)) {
            finish(Error{formatString(text("_BurnWebSitePane_ImageNotWritten"), m_target.path)});
            return;
        }
        m_partialImage->setAutoRemove(false);
    }
    if (m_progressHandler)
        m_progressHandler(100);
    finish(success());
}

void DiscBurner::finish(const Result<void> &result)
{
    m_partialImage.reset(); // removes an unfinished image
    if (m_finishedHandler)
        m_finishedHandler(result);
}
