#pragma once
// What the media tests share: finding a sub view of a pane by class name, and small media files: a JPEG of
// one colour, a PDF of numbered pages, a short WAV tone and (where the GStreamer tools can record one) a
// short motion-JPEG movie.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/ProgramRun.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>

#include <cmath>

namespace MediaTestFiles {

// The document's persons by last and then first name; empty when the fetch fails.
inline QList<Person *> personsByName(ObjectContext &context)
{
    FetchRequest fetch(QStringLiteral("Person"));
    fetch.setSortDescriptors(
        {SortDescriptor(QStringLiteral("lastName")), SortDescriptor(QStringLiteral("firstName"))});
    const Result<QList<ManagedObject *>> found = context.executeFetchRequest(fetch);
    QList<Person *> persons;
    for (ManagedObject *object : found ? *found : QList<ManagedObject *>())
        if (auto *person = dynamic_cast<Person *>(object))
            persons.append(person);
    return persons;
}

// The pane's open sub view of that class; nullptr when it is not open.
template <typename T> T *subView(BaseFunctionPaneController *pane, const char *name)
{
    auto *container = pane ? dynamic_cast<FunctionPaneContainerView *>(pane->contentView()) : nullptr;
    return container ? dynamic_cast<T *>(
                           container->functionPaneSubViewControllerWithName(QString::fromLatin1(name)))
                     : nullptr;
}

inline QString writeJpeg(const QString &path, const QColor &colour, QSize size = QSize(320, 240))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(image.rect().adjusted(20, 20, -20, -20));
    painter.end();
    return image.save(path, "JPG") ? path : QString();
}

inline QString writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(48);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawRect(40, 40, 300, 200);
        painter.drawText(QRect(40, 40, 300, 200), Qt::AlignCenter, QStringLiteral("Page %1").arg(page));
    }
    painter.end();
    return QFile::exists(path) ? path : QString();
}

// A mono 16-bit tone of a quarter second at 8000 Hz.
inline QByteArray waveBytes()
{
    const int sampleRate = 8000;
    const int count = sampleRate / 4;
    QByteArray samples;
    for (int i = 0; i < count; ++i) {
        const qint16 value = qint16(8000 * std::sin(2 * M_PI * 440 * i / sampleRate));
        char little[2];
        qToLittleEndian(value, little);
        samples.append(little, 2);
    }
    auto append = [](QByteArray &bytes, auto value) {
        char little[sizeof(value)];
        qToLittleEndian(value, little);
        bytes.append(little, sizeof(value));
    };
    QByteArray bytes("RIFF");
    append(bytes, quint32(36 + samples.size()));
    bytes.append("WAVEfmt ");
    append(bytes, quint32(16));
    append(bytes, quint16(1));
    append(bytes, quint16(1));
    append(bytes, quint32(sampleRate));
    append(bytes, quint32(sampleRate * 2));
    append(bytes, quint16(2));
    append(bytes, quint16(16));
    bytes.append("data");
    append(bytes, quint32(samples.size()));
    return bytes + samples;
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// A 10-frame red movie of 64 by 48 pixels in an AVI; empty with the reason when it cannot be made.
inline QString recordMovie(const QString &path, QString *why)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty()) {
        *why = QStringLiteral("gst-launch-1.0 is not installed (package gstreamer1.0-tools)");
        return {};
    }
    const ProgramRun run = runProgram(
        tool, {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=10"),
               QStringLiteral("pattern=smpte"), QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=64,height=48,framerate=10/1"), QStringLiteral("!"),
               QStringLiteral("jpegenc"), QStringLiteral("!"), QStringLiteral("avimux"), QStringLiteral("!"),
               QStringLiteral("filesink"), QStringLiteral("location=") + path});
    if (!run.succeeded()) {
        *why =
            QStringLiteral("gst-launch-1.0 could not record a movie: ") + QString::fromLocal8Bit(run.errors);
        return {};
    }
    return path;
}

} // namespace MediaTestFiles
