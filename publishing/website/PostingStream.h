#pragma once
// The body of the tree upload: reads the zipped site from its file as the upload goes (never the
// whole file into memory) and reports how far it has come. Counts are 64-bit and count the bytes
// actually handed out.
//
// A report goes out after more than 32768 bytes since the last one and always when the end is
// reached, with the fraction done (0 to 1). The network stack may read on a thread of its own: the
// report is queued to the receiver's thread (the main thread), never waited for.

#include <QFile>
#include <QIODevice>
#include <QPointer>

#include <atomic>
#include <functional>

class PostingStream final : public QIODevice {
    Q_OBJECT
public:
    // Over the file at path; open() fails when it cannot be read.
    explicit PostingStream(const QString &path, QObject *parent = nullptr);
    ~PostingStream() override;

    // The receiver's thread runs the handler; a receiver that is gone gets nothing.
    void setProgressDelegate(QObject *receiver, std::function<void(double fraction)> handler);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_totalBytes; }
    bool seek(qint64 position) override;
    bool atEnd() const override;

    quint64 bytesDone() const { return m_bytesDone.load(); }
    quint64 totalBytes() const { return quint64(m_totalBytes); }

protected:
    qint64 readData(char *data, qint64 maxLength) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void report(double fraction);

    QFile m_file;
    qint64 m_totalBytes = 0;
    std::atomic<quint64> m_bytesDone{0};
    quint64 m_lastBytesDoneCallback = 0;
    QPointer<QObject> m_receiver;
    std::function<void(double)> m_handler;
};
