#pragma once
// For the plist and archive tests: binary plists assembled by hand (damaged ones included), and
// running the independent tools (python3's plistlib, plistutil) that check what we write.

#include "platform/foundation/PropertyList.h"
#include "tests/support/ProgramRun.h"

#include <QByteArray>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace PlistTestSupport {

// Every key of expected read back with its value and its type, and nothing else.
inline void expectSameValuesAndTypes(const QVariantMap &read, const QVariantMap &expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_EQ(read.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(read.value(it.key()).metaType(), it.value().metaType()) << it.key().toStdString();
    }
    EXPECT_EQ(read.size(), expected.size());
}

// Objects are added as their encoded bytes, marker first; references are two bytes wide.
class BinaryPlistBuilder final {
public:
    int add(const QByteArray &object)
    {
        m_objects.append(object);
        return int(m_objects.size() - 1);
    }

    static QByteArray ascii(const QByteArray &text) { return header(0x5, text.size()) + text; }
    static QByteArray utf16(const QString &text)
    {
        QByteArray out = header(0x6, text.size());
        for (const QChar c : text)
            appendBigEndian(out, c.unicode(), 2);
        return out;
    }
    static QByteArray integer(quint32 value)
    {
        QByteArray out(1, char(0x12));
        appendBigEndian(out, value, 4);
        return out;
    }
    static QByteArray uid(quint8 value) { return QByteArray(1, char(0x80)) + char(value); }
    // declaredCount lets a test claim more entries than it writes.
    static QByteArray array(const QList<int> &refs, qint64 declaredCount = -1)
    {
        QByteArray out = header(0xA, declaredCount >= 0 ? declaredCount : refs.size());
        for (int ref : refs)
            appendBigEndian(out, quint64(ref), 2);
        return out;
    }
    static QByteArray dictionary(const QList<int> &keys, const QList<int> &values)
    {
        QByteArray out = header(0xD, keys.size());
        for (int ref : keys)
            appendBigEndian(out, quint64(ref), 2);
        for (int ref : values)
            appendBigEndian(out, quint64(ref), 2);
        return out;
    }

    QByteArray build(int top = 0) const
    {
        QByteArray out = "bplist00";
        QList<quint64> offsets;
        for (const QByteArray &object : m_objects) {
            offsets.append(quint64(out.size()));
            out.append(object);
        }
        const quint64 tableOffset = quint64(out.size());
        for (quint64 offset : offsets)
            appendBigEndian(out, offset, 4);
        out.append(QByteArray(6, '\0'));
        out.append(char(4));
        out.append(char(2));
        appendBigEndian(out, quint64(m_objects.size()), 8);
        appendBigEndian(out, quint64(top), 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    static void appendBigEndian(QByteArray &out, quint64 value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            out.append(char((value >> (8 * i)) & 0xff));
    }
    static QByteArray header(int type, qint64 count)
    {
        if (count < 15)
            return QByteArray(1, char((type << 4) | int(count)));
        QByteArray out(1, char((type << 4) | 0xf));
        out.append(char(0x12));
        appendBigEndian(out, quint64(count), 4);
        return out;
    }

    QList<QByteArray> m_objects;
};

// Standard output of a tool run with input on its standard input; empty when the tool is not
// installed, with a failure message in error when it ran but failed.
inline std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments,
                                         const QByteArray &input, QString *error)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    const ProgramRun run = runProgram(path, arguments, input);
    if (!run.started)
        *error = program + QStringLiteral(" did not start: ") + QString::fromLocal8Bit(run.errors);
    else if (!run.succeeded())
        *error = program + QStringLiteral(" failed: ") + QString::fromUtf8(run.errors);
    return run.output;
}

} // namespace PlistTestSupport

namespace PropertyList {
// Names the format in test output instead of its bytes.
inline void PrintTo(Format format, std::ostream *out)
{
    *out << (format == Format::Xml ? "XML" : "binary");
}
} // namespace PropertyList
