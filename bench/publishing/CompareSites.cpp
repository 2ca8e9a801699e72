// compare_sites A B: compares two written web sites file by file, for checking that a build writes
// the site another wrote. Files must be byte for byte the same, except PNG pictures, which must
// decode to the same pixels (their bytes depend on the encoder). Lists each difference and the
// files found in one folder only; exits 1 when there is any, 2 on wrong arguments.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include <cstdio>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty when the two files hold the same; otherwise why not.
QString differenceOf(const QString &first, const QString &second)
{
    const QByteArray a = contentsOf(first), b = contentsOf(second);
    if (!first.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return a == b ? QString() : QStringLiteral("bytes differ");
    QImage imageA, imageB;
    if (!imageA.loadFromData(a, "PNG") || !imageB.loadFromData(b, "PNG"))
        return QStringLiteral("not a readable PNG");
    return imageA.convertToFormat(QImage::Format_RGBA8888) == imageB.convertToFormat(QImage::Format_RGBA8888)
               ? QString()
               : QStringLiteral("pixels differ");
}

QSet<QString> filesBelow(const QDir &folder)
{
    QSet<QString> files;
    for (QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files.insert(folder.relativeFilePath(it.next()));
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: compare_sites FOLDER_A FOLDER_B\n");
        return 2;
    }
    const QDir a(arguments.at(1)), b(arguments.at(2));
    const QSet<QString> inA = filesBelow(a), inB = filesBelow(b);
    int differences = 0;
    for (const QString &file : inA) {
        const QString why = inB.contains(file) ? differenceOf(a.filePath(file), b.filePath(file))
                                               : QStringLiteral("only in the first");
        if (!why.isEmpty()) {
            std::printf("%s: %s\n", qPrintable(file), qPrintable(why));
            ++differences;
        }
    }
    for (const QString &file : inB)
        if (!inA.contains(file)) {
            std::printf("%s: only in the second\n", qPrintable(file));
            ++differences;
        }
    std::printf("%lld files compared, %d differences\n", static_cast<long long>(inA.size()), differences);
    return differences ? 1 : 0;
}
