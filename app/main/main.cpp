// The program's entry: every argument is a file to open.

#include "app/main/Registration.h"
#include "app/shell/MyDocumentController.h"

#include <QApplication>

int main(int argc, char **argv)
{
    Registration::prepareApplication();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Arborly"));
    QApplication::setApplicationVersion(QStringLiteral(ARBORLY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("arborly"));

    // The maker's services; only the program itself knows their addresses, so tests never reach them.
    Registration::setServiceAddresses();
    Registration::registerSubsystems();

    MyDocumentController controller;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller,
                     &MyDocumentController::applicationWillTerminate);
    QStringList paths = QApplication::arguments();
    paths.removeFirst();
    controller.launch(paths);
    return QApplication::exec();
}
