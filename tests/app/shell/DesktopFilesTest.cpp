// The desktop entry and the MIME types through which the desktop hands files to the program.

#include "platform/foundation/Resources.h"

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The name is joined to the folder as it stands, so a misspelt name shows up later, when the
// caller fails to open the file.
QString desktopFile(const QString &name)
{
    return Resources::resourceDirectory() + QStringLiteral("/desktop/") + name;
}

// The keys of the [Desktop Entry] group; fails the test on a line that is neither.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed open the map comes back empty, and the caller's comparisons fail as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> keys;
    QString group;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Cuts off both brackets: "[Desktop Entry]" has 15 characters, and 13 of them from
            // index 1 on give "Desktop Entry".
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // The first equals sign splits the line, so a value may hold further ones. In
        // "Exec=Arborly %F" it stands at 4.
        const qsizetype equals = line.indexOf(u'=');
        EXPECT_GT(equals, 0) << line.toStdString();
        // The position is tested again because a failed EXPECT does not stop the loop. Keys of
        // other groups are checked for their form but not kept.
        if (group == u"Desktop Entry" && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// Every glob by MIME type.
QMap<QString, QStringList> mimeGlobs(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QStringList> globs;
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() leaves out any namespace prefix, so the namespace needs its own check. The type
        // read from a mime-type element stays in force until the next one, which files the nested
        // globs under it.
        if (xml.name() == u"mime-info")
            EXPECT_EQ(xml.namespaceUri(), u"http://www.freedesktop.org/standards/shared-mime-info");
        else if (xml.name() == u"mime-type")
            type = xml.attributes().value(QStringLiteral("type")).toString();
        else if (xml.name() == u"glob")
            globs[type].append(xml.attributes().value(QStringLiteral("pattern")).toString());
    }
    // atEnd() also turns true on a parse error, so without this a malformed file would pass for a
    // short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return globs;
}

} // namespace

TEST(DesktopFilesTest, TheMimeTypesNameTheDocumentAndGedcomGlobs)
{
    const QMap<QString, QStringList> globs = mimeGlobs(desktopFile(QStringLiteral("arborly-mime.xml")));
    ASSERT_EQ(globs.size(), 2);
    EXPECT_EQ(globs.value(QStringLiteral("application/x-arborly-family-tree")),
              QStringList{QStringLiteral("*.arbsql")});
    EXPECT_EQ(globs.value(QStringLiteral("application/x-gedcom")),
              (QStringList{QStringLiteral("*.ged"), QStringLiteral("*.uged"), QStringLiteral("*.uged16")}));
}

TEST(DesktopFilesTest, TheDesktopEntryOpensFilesOfBothTypes)
{
    const QMap<QString, QString> entry = desktopEntry(desktopFile(QStringLiteral("arborly.desktop")));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Arborly"));
    // %F: every selected file becomes an argument, which the program opens.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("Arborly %F"));
    // Skipping empty parts allows a closing semicolon: "a;b;" gives two types, not three.
    QStringList types = entry.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    types.sort();
    // QMap hands out its keys in ascending order. The entry's types are sorted to match, so their
    // order in the file does not matter.
    const QStringList declared = mimeGlobs(desktopFile(QStringLiteral("arborly-mime.xml"))).keys();
    EXPECT_EQ(types, declared);
}
