// Entry of every test executable: an isolated home for settings, data and the Trash, then the
// application object the kind of test needs, then GoogleTest.

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>

#include <gtest/gtest.h>

#if defined(ARBORLY_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(ARBORLY_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {
QString homePath;

// Settings objects held in statics write their files while the process exits, after main's own
// objects are gone. A handler registered first runs after every static made later is destroyed.
void removeHome()
{
    if (!homePath.isEmpty())
        QDir(homePath).removeRecursively();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/arborly-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    home.setAutoRemove(false);
    homePath = home.path();
    std::atexit(removeHome);
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("TMPDIR", root + "/tmp");
    QDir().mkpath(home.path() + QStringLiteral("/tmp"));
#if defined(ARBORLY_TEST_GL)
    // As the program does: a GL view moved to another window keeps its context's textures.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "xcb");
#elif defined(ARBORLY_TEST_WIDGETS) || defined(ARBORLY_TEST_GUI)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Arborly"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
