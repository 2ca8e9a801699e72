#pragma once
// Small helpers that tests of several programs share: dates at noon (no time-zone edge moves them
// to another day), a file's bytes and a list as one line of a failure message.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTime>

#include <string>

namespace CoreTest {

inline QDateTime noon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// Empty when the file cannot be read.
inline QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline std::string joined(const QStringList &list)
{
    return list.join(QStringLiteral(", ")).toStdString();
}

} // namespace CoreTest
