/*
 * Paints the backdrop behind the panes in one of several modes: a gradient or tiled picture chosen
 * in the user defaults, plain white, artwork in a corner, or a start screen with a title.
 * paintEvent picks the painter for the mode and lays the edge shadow on top. Colours are read from
 * the defaults on each paint and not cached, so the observers set up in the constructor only need
 * to request a repaint.
 */
#include "app/panes/PathPaneBackgroundView.h"

#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The fallback for both archived colours, the functions list's and the tab header's.
const QColor defaultFunctionsListBackgroundColor = QColor::fromRgbF(0.7f, 0.81f, 0.985f);

void fillGradient(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

} // namespace

PathPaneBackgroundView::PathPaneBackgroundView(QWidget *parent) : QWidget(parent)
{
    for (const char *key : {"panesBackgroundColor", "paneTabHeaderColor", "functionsListBackgroundColor"}) {
        // The callback captures this, so each token is kept and removed in the destructor; an
        // observer left behind would call into a destroyed view.
        m_observations.append(
            UserDefaults::standard().observe(QString::fromLatin1(key), [this](const QString &) {
                ++m_repaintRequests;
                update();
            }));
    }
}

PathPaneBackgroundView::~PathPaneBackgroundView()
{
    for (quint64 token : std::as_const(m_observations))
        UserDefaults::standard().removeObserver(token);
}

void PathPaneBackgroundView::setBackgroundMode(int mode)
{
    m_mode = mode;
    ++m_repaintRequests;
    update();
}

// Missing data, data that fails to decode and a decoded value that is no colour all end in the
// fallback, so callers need no error handling.
QColor PathPaneBackgroundView::archivedColor(const QString &key, const QColor &fallback)
{
    const QByteArray data = UserDefaults::standard().data(key);
    if (data.isEmpty())
        return fallback;
    const Result<QVariant> color =
        KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSColor")});
    if (!color || !color->canConvert<QColor>())
        return fallback;
    return color->value<QColor>();
}

QColor PathPaneBackgroundView::blended(const QColor &color, double fraction, const QColor &other)
{
    // Fraction 0 keeps the colour and 1 gives the other one; alpha is mixed too. Grey 0.45 blended
    // 0.2 towards white becomes 0.45 * 0.8 + 0.2 = 0.56, towards black 0.36.
    const auto mix = [fraction](double a, double b) { return a * (1 - fraction) + b * fraction; };
    return QColor::fromRgbF(
        float(mix(color.redF(), other.redF())), float(mix(color.greenF(), other.greenF())),
        float(mix(color.blueF(), other.blueF())), float(mix(color.alphaF(), other.alphaF())));
}

QString PathPaneBackgroundView::startScreenTitle()
{
    return formatString(localizedString(QStringLiteral("_AppNameWithVersion")),
                        {QCoreApplication::applicationVersion()});
}

// Sets either a colour or a pattern. An unknown setting sets neither, and paintStandard then fills
// nothing.
PathPaneBackgroundView::Base PathPaneBackgroundView::baseColor()
{
    Base base;
    switch (UserDefaults::standard().integer(QStringLiteral("panesBackgroundColor"))) {
    case 0:
        base.color = QColor::fromRgbF(0.45f, 0.45f, 0.45f);
        break;
    case 1:
        base.color = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
        break;
    case 2:
        base.color = QColor(Qt::white);
        break;
    case 3:
        // The stored colour is darkened before paintStandard makes its gradient from it: the
        // fallback's red of 0.7 becomes 0.7 * 0.8 = 0.56.
        base.color = blended(archivedColor(QStringLiteral("functionsListBackgroundColor"),
                                           defaultFunctionsListBackgroundColor),
                             0.2, Qt::black);
        break;
    case 4:
        base.color = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
        break;
    case 5:
        base.color =
            blended(archivedColor(QStringLiteral("paneTabHeaderColor"), defaultFunctionsListBackgroundColor),
                    0.35, Qt::black);
        break;
    case 6:
        base.pattern = Images::imageNamed(QStringLiteral("MediaBrowserBackground.jpg"));
        break;
    default:
        break;
    }
    return base;
}

void PathPaneBackgroundView::paintStandard(QPainter &painter, const Base &base)
{
    if (base.color) {
        fillGradient(painter, rect(), blended(*base.color, 0.2, Qt::white),
                     blended(*base.color, 0.2, Qt::black));
    } else if (!base.pattern.isNull()) {
        // An image brush repeats the picture over the whole view. The gradient above it starts
        // fully transparent, so the picture keeps its brightness at the top and darkens downwards.
        painter.fillRect(rect(), QBrush(base.pattern));
        fillGradient(painter, rect(), Qt::transparent, QColor::fromRgbF(0, 0, 0, 0.5));
    }
}

void PathPaneBackgroundView::paintArtwork(QPainter &painter, const QString &imageName)
{
    fillGradient(painter, rect(), Qt::white, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    const QImage image = Images::imageNamed(imageName);
    // Drawn unscaled in the bottom right corner: in a view of 500 by 300 an image of 200 by 100
    // starts at (300, 200). A larger image gets a negative start and loses its left or top part.
    if (!image.isNull())
        painter.drawImage(QPoint(width() - image.width(), height() - image.height()), image);
}

void PathPaneBackgroundView::paintStartScreen(QPainter &painter)
{
    const QImage image = Images::imageNamed(QStringLiteral("pathPaneBackgroundViewEmpty.png"));
    if (!image.isNull()) {
        painter.save();
        painter.setOpacity(0.3);
        painter.drawImage(QPoint(width() - image.width(), height() - image.height()), image);
        painter.restore();
    }
    QFont font(QStringLiteral("Helvetica"), 20);
    font.setBold(true);
    // Replaces the point size given above, so the title's height does not depend on the screen's
    // resolution.
    font.setPixelSize(20);
    QPainterPath title;
    title.addText(QPointF(10, height() - 10), font, startScreenTitle());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(title.translated(2, 2), QColor::fromRgbF(1, 1, 1, 0.5)); // crisp light shadow
    painter.fillPath(title, Qt::black);
    // The title is a path rather than drawn text so that its bounds can anchor the gradient, from
    // dark grey at the bottom of the letters to black at their top.
    const QRectF bounds = title.boundingRect();
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    gradient.setColorAt(1, Qt::black);
    painter.fillPath(title, gradient);
    painter.restore();
}

void PathPaneBackgroundView::paintEdgeShadow(QPainter &painter)
{
    // A soft inner shadow along the top and left edges, as cast by the frame just outside the view.
    const QColor dark = QColor::fromRgbF(0, 0, 0, 0.5);
    const QColor clear = QColor::fromRgbF(0, 0, 0, 0);
    QLinearGradient top(0, 0, 0, 7);
    top.setColorAt(0, dark);
    top.setColorAt(1, clear);
    // Both strips cover the 7 by 7 corner, where the shadows add up: at the very corner to 0.5 +
    // 0.5 * 0.5 = 0.75.
    painter.fillRect(QRectF(0, 0, width(), 7), top);
    QLinearGradient left(0, 0, 7, 0);
    left.setColorAt(0, dark);
    left.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, 7, height()), left);
}

void PathPaneBackgroundView::paintEvent(QPaintEvent *)
{
    // Returns before a painter exists, so this mode draws neither a fill nor the edge shadow.
    if (m_mode == Nothing)
        return;
    QPainter painter(this);
    const Base base = baseColor();
    switch (m_mode) {
    case Standard:
        paintStandard(painter, base);
        break;
    case White:
    case WhiteWithoutShadow:
        painter.fillRect(rect(), Qt::white);
        break;
    case WebSite:
        paintArtwork(painter, QStringLiteral("pathPaneBackgroundViewWebSite.png"));
        break;
    case SaveToFolderOrDisc:
        paintArtwork(painter, QStringLiteral("pathPaneBackgroundViewSaveToCDHD.png"));
        break;
    case OnlineDisk:
        paintArtwork(painter, QStringLiteral("pathPaneBackgroundViewDotMac.png"));
        break;
    case Handheld:
        paintArtwork(painter, QStringLiteral("pathPaneBackgroundViewWayfarer.png"));
        break;
    case Green: {
        const QColor green = QColor::fromRgbF(0.3f, 0.6f, 0.45f);
        // Green's components 0.3, 0.6, 0.45 become 0.79, 0.88, 0.835 at the top and 0.24, 0.48,
        // 0.36 at the bottom.
        fillGradient(painter, rect(), blended(green, 0.7, Qt::white), blended(green, 0.2, Qt::black));
        break;
    }
    case StartScreen:
        paintStandard(painter, base);
        paintStartScreen(painter);
        break;
    default:
        break;
    }
    // Comes last because the fills above would cover it. A mode without a case of its own gets
    // this shadow alone.
    if (m_mode != WhiteWithoutShadow)
        paintEdgeShadow(painter);
}
