// Renders the quick-start guide, an HTML text kept under resources/guide, into the PDF the program
// opens from its Help menu and its start window. Run by the build:
//     arborly_guide_pdf <guide.html> <guide.pdf>

#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    // No display at build time: fonts come from the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: arborly_guide_pdf <guide.html> <guide.pdf>\n");
        return 2;
    }
    QFile source(arguments[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "arborly_guide_pdf: cannot read %s\n", qUtf8Printable(arguments[1]));
        return 1;
    }
    QTextDocument guide;
    guide.setHtml(QString::fromUtf8(source.readAll()));

    QPdfWriter pdf(arguments[2]);
    pdf.setTitle(guide.metaInformation(QTextDocument::DocumentTitle));
    pdf.setCreator(QStringLiteral("Arborly"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                  QPageLayout::Millimeter));
    pdf.setResolution(300);
    guide.print(&pdf);
    if (!QFile::exists(arguments[2])) {
        std::fprintf(stderr, "arborly_guide_pdf: cannot write %s\n", qUtf8Printable(arguments[2]));
        return 1;
    }
    return 0;
}
