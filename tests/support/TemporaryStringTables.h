#pragma once
// A throw-away resource folder that string-table tests write their tables into; it is the
// program's resource folder while the object lives, and the cached tables are dropped both ways.
// Header-only so that it needs no more than the foundation library its users already link.

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TemporaryStringTables final {
public:
    TemporaryStringTables() : m_previous(Resources::resourceDirectory())
    {
        EXPECT_TRUE(m_folder.isValid());
        Resources::setResourceDirectory(m_folder.path());
        clearLocalizedStringCache();
    }
    ~TemporaryStringTables()
    {
        Resources::setResourceDirectory(m_previous);
        clearLocalizedStringCache();
    }
    TemporaryStringTables(const TemporaryStringTables &) = delete;
    TemporaryStringTables &operator=(const TemporaryStringTables &) = delete;

    // Writes <folder>/<table>.strings below the resource folder, e.g. ("strings/de", "Localizable").
    void write(const QString &folder, const QString &table, const QByteArray &text) const
    {
        ASSERT_TRUE(QDir().mkpath(m_folder.filePath(folder)));
        QFile file(m_folder.filePath(folder + u'/' + table + QStringLiteral(".strings")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};
