// arborly-pdf-probe FILE: reads one PDF document for the program (see PdfProbe.h).
#include "platform/media/PdfProbe.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    return PdfProbe::runProbe(arguments.at(1));
}
