// Writes our models into a resource folder: MakeModels <resources>/"3D Models/Family3DChart".
// The test of the models compares the committed files with what this writes.

#include "gl/engine/GLEngineModels.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: MakeModels <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    for (const QString &name : GLEngineModels::names()) {
        QFile file(folder + u'/' + name + u".3ds");
        const QByteArray bytes = GLEngineModels::file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            QTextStream(stderr) << "cannot write " << file.fileName() << ": " << file.errorString() << '\n';
            return 1;
        }
    }
    return 0;
}
