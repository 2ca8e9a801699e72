// Renders the web site's images from our SVG drawings and writes the themes from their colours into
// the resource folder: the standard images ("StandardWebSiteImages"), and each theme's
// "ThemeStyle.css" (one style sheet for all, in each theme's colours), "Thumbnail.png" and
// "ThemeImages". Run by scripts/render-website-images after a drawing or a theme changed; its
// output is committed.
//
//     render_website_images <resource folder>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// One drawing to render: the PNG's name under StandardWebSiteImages, its SVG, and the side of the
// square in pixels.
struct Rendered {
    const char *name;
    const char *source; // relative to the resource folder
    int size;
};

// A drawing may stand here more than once: Person.svg is rendered at 16 pixels for the side bar
// and at 32 for the list.
const Rendered standardImages[] = {
    {"SideBarStartPageIcon.png", "WebSiteImageSources/Home.svg", 16},
    {"SideBarPersonIcon.png", "images/Person.svg", 16},
    {"SideBarFamilyIcon.png", "images/Family.svg", 16},
    {"SideBarSourcesIcon.png", "images/Source.svg", 16},
    {"SideBarChartIcon.png", "images/SavedChartsListIcon.svg", 16},
    {"SideBarStatisticIcon.png", "images/StatisticsChartListIcon.svg", 16},
    {"PersonListIcon.png", "images/Person.svg", 32},
    {"FamilyListIcon.png", "images/Family.svg", 32},
    {"SourcesListIcon.png", "images/Source.svg", 32},
    {"ChartListIcon.png", "images/SavedChartsListIcon.svg", 32},
    {"StatisticsListIcon.png", "images/StatisticsChartListIcon.svg", 32},
    {"GedcomFileZipIcon.png", "WebSiteImageSources/GedcomZip.svg", 32},
    {"HasMediaIcon.png", "images/HasMediaIcon.svg", 16},
    {"HasNoteIcon.png", "images/HasNoteIcon.svg", 16},
    {"IsBookmarkedIcon.png", "images/BookmarkedIcon.svg", 16},
    {"GenderMale.png", "images/ManSymbol.svg", 16},
    {"GenderFemale.png", "images/WomanSymbol.svg", 16},
};

// The colours of a theme as its style sheet uses them.
struct Theme {
    // Names the subfolder of WebSiteThemes and also fills the style sheet's first line, so it has
    // to be a valid folder name.
    const char *folder;
    // The QColor fields feed the pictures drawn here; the style sheet takes its colours from
    // styleColors instead.
    QColor sideBarTop;
    QColor sideBarBottom;
    QColor sideBarText;
    QColor content;
    QColor headline;
    QColor accent;
    // Gender symbols of the theme's own colour, or none.
    bool ownGenderSymbols;
    // The style sheet's colours: side bar text, comment rule, headline, headline text, page, links,
    // borders, side bar and table heads; and what the side bar's icons get besides their margin.
    const char *styleColors[8];
    // Inserted straight after the margin rule, so a value that is not empty starts with a line
    // break and ends with a semicolon.
    const char *sideBarIconRules;
};

// The style sheet of every theme; %1 is the theme's name, %2 to %9 its colours, %10 the side bar
// icons' own rules.
const char *const styleSheet =
    R"css(/* The "%1" theme of Arborly's web sites. Part of Arborly; same licence as the program. */
body {
	margin: 0;
	padding: 0;
	font-family: "DejaVu Sans", Helvetica, Arial, sans-serif;
	font-size: 13px;
	color: #222a33;
	background-color: %6;
}
a {
	color: %7;
	text-decoration: none;
}
a:hover {
	text-decoration: underline;
}
.sidebar {
	position: fixed;
	top: 0;
	left: 0;
	bottom: 0;
	width: 210px;
	padding-top: 20px;
	overflow: auto;
	background-color: %9;
	background-image: url("ThemeImages/SideBarBackground.png");
	background-repeat: repeat-x;
	background-size: 100% 100%;
	border-right: 1px solid %8;
}
.sidebarelement {
	margin: 0 0 4px 12px;
	padding: 6px 0 6px 4px;
	line-height: 16px;
}
.sidebarelement a {
	color: %2;
	font-weight: bold;
}
.sidebarelement img {
	margin-right: 6px;%10
}
.content {
	margin-left: 211px;
	padding: 20px 30px 30px 30px;
}
.headlinediv {
	margin: 0 0 16px 0;
	padding: 10px 14px;
	font-size: 22px;
	font-weight: bold;
	color: %5;
	background-color: %4;
	border-radius: 6px;
}
.functiondiv {
	margin: 8px 0;
	padding: 8px 12px;
	font-size: 15px;
	border: 1px solid %8;
	border-radius: 6px;
	background-color: #ffffff;
}
.rootpagecommentdiv {
	padding: 8px 12px;
	border-left: 3px solid %3;
}
h2 {
	font-size: 16px;
	color: %4;
	border-bottom: 1px solid %8;
}
.formattedtable {
	border-collapse: collapse;
	border: 1px solid %8;
	background-color: #ffffff;
}
.formattedtable th {
	text-align: left;
	background-color: %9;
	color: %2;
	border-bottom: 1px solid %8;
}
.formattedtable td {
	border-bottom: 1px solid #e4e8ec;
}
.formattedtableseperator {
	font-weight: bold;
	font-size: 14px;
	color: %4;
	background-color: #f1f3f5;
	border-top: 1px solid %8;
}
.subsection {
	margin: 10px 0;
	padding: 8px 12px;
	border: 1px solid %8;
	border-radius: 6px;
	background-color: #ffffff;
}
.advertisementfooter {
	margin-top: 30px;
	padding-top: 8px;
	font-size: 11px;
	text-align: center;
	border-top: 1px solid %8;
}
)css";

// Text, accent, headline and page colour stand twice in each theme, as QColor and as string, and
// have to be changed together: Meadow's accent is QColor(0x8a, 0xa8, 0x6f) and also the second
// string, #8aa86f. The strings follow the order of the markers, so the first fills %2 and the
// eighth %9.
const Theme themes[] = {
    {"Meadow",
     QColor(0xe9, 0xf1, 0xdf),
     QColor(0xcf, 0xdf, 0xbd),
     QColor(0x2f, 0x45, 0x25),
     QColor(0xfb, 0xfc, 0xf7),
     QColor(0x5b, 0x7f, 0x4a),
     QColor(0x8a, 0xa8, 0x6f),
     false,
     {"#2f4525", "#8aa86f", "#5b7f4a", "#ffffff", "#fbfcf7", "#3f6a2e", "#b9cca5", "#dde8d0"},
     ""},
    {"Slate",
     QColor(0x3a, 0x47, 0x58),
     QColor(0x24, 0x2d, 0x39),
     QColor(0xe6, 0xec, 0xf2),
     QColor(0xf4, 0xf6, 0xf9),
     QColor(0x3a, 0x47, 0x58),
     QColor(0x87, 0x97, 0xba),
     true,
     {"#e6ecf2", "#8797ba", "#3a4758", "#ffffff", "#f4f6f9", "#34507a", "#c2cad4", "#2f3a48"},
     // The icons are drawn dark: a light tile keeps them readable on the dark bar.
     "\n\tpadding: 2px;\n\tborder-radius: 4px;\n\tbackground-color: #dfe5eb;"},
};

// QString::arg replaces the lowest-numbered marker left, wherever it occurs, so the calls must run
// in marker order: the name fills %1, the eight colours %2 to %9, the icon rules %10. A percent
// sign directly before a digit, in the template or in an inserted value, would be taken for a
// marker; the sheet's "100% 100%" is not, as a space and a semicolon follow.
bool writeStyleSheet(const Theme &theme, const QString &path)
{
    QString css = QString::fromUtf8(styleSheet).arg(QString::fromLatin1(theme.folder));
    for (const char *color : theme.styleColors)
        css = css.arg(QString::fromLatin1(color));
    css = css.arg(QString::fromLatin1(theme.sideBarIconRules));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(css.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Stretches the drawing over the whole square. A file that is missing or not a valid SVG gives a
// null image, which callers have to expect.
QImage renderSvg(const QString &path, int size)
{
    QSvgRenderer renderer(path);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// The drawing's dark strokes in the colour, everything else as it is.
QImage tinted(QImage image, const QColor &color)
{
    // Plain ARGB32 keeps the colour apart from the alpha. In premultiplied form a half-transparent
    // white pixel is stored as about 128 per channel, which would fall below the limit of 140 and
    // be tinted as if it were dark. The alpha is carried over, so smoothed edges stay smooth. A
    // null image has no rows and comes back null.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0 && qGray(line[x]) < 140)
                line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(line[x]));
    }
    return image;
}

// The colour changes from top to bottom only, so a strip 8 pixels wide is enough: the style sheet
// stretches it to the side bar's size.
QImage sideBarBackground(const Theme &theme)
{
    QImage image(8, 600, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, theme.sideBarTop);
    gradient.setColorAt(1, theme.sideBarBottom);
    painter.fillRect(image.rect(), gradient);
    return image;
}

// A small picture of a page in the theme: the side bar with its entries, the headline, the lines.
QImage thumbnail(const Theme &theme)
{
    QImage image(240, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a transparent rim of 4 pixels, which gives the outline room.
    const QRectF page(4, 4, 232, 172);
    QPainterPath frame;
    frame.addRoundedRect(page, 6, 6);
    painter.fillPath(frame, theme.content);
    // The side bar is filled as a plain rectangle; without this clip its square corners would
    // stick out of the rounded frame on the left.
    painter.setClipPath(frame);
    QLinearGradient gradient(0, page.top(), 0, page.bottom());
    gradient.setColorAt(0, theme.sideBarTop);
    gradient.setColorAt(1, theme.sideBarBottom);
    painter.fillRect(QRectF(page.left(), page.top(), 62, page.height()), gradient);
    for (int i = 0; i < 6; ++i) {
        const QRectF entry(page.left() + 8, page.top() + 14 + i * 18, 46, 7);
        // Stays in force for the accent lines further down, which have no outline either.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.sideBarText);
        painter.setOpacity(0.75);
        painter.drawRoundedRect(entry, 3, 3);
        painter.setOpacity(1);
    }
    painter.fillRect(QRectF(page.left() + 72, page.top() + 12, 150, 18), theme.headline);
    painter.setBrush(theme.accent);
    for (int i = 0; i < 7; ++i)
        painter.drawRoundedRect(QRectF(page.left() + 72, page.top() + 42 + i * 16, i % 3 == 2 ? 100 : 148, 6),
                                3, 3);
    // The outline is centred on the page's edge, so with the clip still set its outer half, 0.75
    // pixels, would be lost.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x4a, 0x58, 0x66), 1.5));
    painter.drawRoundedRect(page, 6, 6);
    return image;
}

} // namespace

// A failed file does not stop the run: the others are still tried, and the exit code is 0 when
// everything was written, 1 when something failed and 2 on wrong usage.
int main(int argc, char **argv)
{
    // Takes Qt's own options, such as -platform, out of argc and argv, so it has to come before
    // the count is checked.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_website_images <resource folder>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    bool ok = resources.mkpath(QStringLiteral("StandardWebSiteImages"));
    for (const Rendered &image : standardImages) {
        const QImage rendered = renderSvg(resources.filePath(QString::fromLatin1(image.source)), image.size);
        // ok stands last so that the save is still tried after an earlier failure; placed first,
        // it would make && skip the remaining images.
        ok = !rendered.isNull() &&
             save(rendered, resources.filePath(QStringLiteral("StandardWebSiteImages/") +
                                               QString::fromLatin1(image.name))) &&
             ok;
    }
    for (const Theme &theme : themes) {
        const QString folder = QStringLiteral("WebSiteThemes/") + QString::fromLatin1(theme.folder);
        // Creates the theme's folder along with ThemeImages, so it has to run before the thumbnail
        // and the style sheet are saved.
        ok = resources.mkpath(folder + QStringLiteral("/ThemeImages")) && ok;
        ok = save(thumbnail(theme), resources.filePath(folder + QStringLiteral("/Thumbnail.png"))) && ok;
        ok = writeStyleSheet(theme, resources.filePath(folder + QStringLiteral("/ThemeStyle.css"))) && ok;
        ok = save(sideBarBackground(theme),
                  resources.filePath(folder + QStringLiteral("/ThemeImages/SideBarBackground.png"))) &&
             ok;
        if (theme.ownGenderSymbols) {
            for (const auto &[name, source] : {std::pair{"GenderMale.png", "images/ManSymbol.svg"},
                                               std::pair{"GenderFemale.png", "images/WomanSymbol.svg"}}) {
                // Name and size match the standard pair; the dark strokes get the theme's headline
                // colour. A drawing that fails to load passes through tinted as a null image, and
                // save then reports the failure.
                const QImage symbol =
                    tinted(renderSvg(resources.filePath(QString::fromLatin1(source)), 16), theme.headline);
                ok = save(symbol, resources.filePath(folder + QStringLiteral("/ThemeImages/") +
                                                     QString::fromLatin1(name))) &&
                     ok;
            }
        }
    }
    return ok ? 0 : 1;
}
