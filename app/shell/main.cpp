// The program's entry: every argument is a file to open.

#include "app/shell/MyDocumentController.h"
#include "auxiliary/VXAutoUpdate.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // GL views keep their textures when they move into the full-screen window.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Arborly"));
    QApplication::setApplicationVersion(QStringLiteral(ARBORLY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("arborly"));

    // The maker's services; only the program itself knows their addresses, so tests never reach them.
    // Both over TLS: place names typed by the user travel to the web service.
    UserDefaults::standard().registerDefaults(
        {{VXAutoUpdate::serviceURLKey(), QStringLiteral("https://update.arborly.org/v1")},
         {QStringLiteral("WebServiceBaseURL"), QStringLiteral("https://www.arborly.org")}});

    MyDocumentController controller;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller,
                     &MyDocumentController::applicationWillTerminate);
    QStringList paths = QApplication::arguments();
    paths.removeFirst();
    controller.launch(paths);
    return QApplication::exec();
}
