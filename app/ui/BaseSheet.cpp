#include "app/ui/BaseSheet.h"

#include "app/ui/NibCache.h"
#include "app/ui/Sheet.h"
#include "drawing/BezierPathAdditions.h"
#include "platform/appearance/ColorAdditions.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QtDebug>

namespace {

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

QPainterPath rectPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

} // namespace

BaseSheet::BaseSheet() = default;

BaseSheet::~BaseSheet()
{
    // The last reference may go while the application takes down its pending events (a sheet
    // closed just before quitting): nothing can be posted then, and the process is ending.
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
        return;
    // Deferred: the last reference may go while a button of the sheet delivers its click.
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    if (m_topLevelObjectsFromNib && m_topLevelObjectsFromNib != m_contentView)
        m_topLevelObjectsFromNib->deleteLater();
}

QString BaseSheet::nibName() const
{
    return {};
}

void BaseSheet::nibDidLoad() {}

QString BaseSheet::titleForHeader() const
{
    return {};
}

int BaseSheet::headerStyle() const
{
    return 0;
}

bool BaseSheet::isResizable() const
{
    return false;
}

QSize BaseSheet::minSheetSize() const
{
    return {500, 400};
}

QSize BaseSheet::maxSheetSize() const
{
    return {2000, 2000};
}

void BaseSheet::sheetDidAppear() {}

void BaseSheet::init()
{
    loadNib();
    createSheet();
}

void BaseSheet::loadNib()
{
    if (m_nibLoaded || m_contentView)
        return;
    const QString name = nibName();
    const Nib *nib = NibCache::nibNamed(name);
    if (!nib) {
        qWarning().noquote() << QStringLiteral("Failed to load Sheet Window Nib '%1'").arg(name);
        return;
    }
    m_nibLoaded = true;
    QWidget *built = nib->instantiate(this);
    m_topLevelObjectsFromNib = built;
    if (built) {
        const auto find = [built](const QString &outletName) -> QWidget * {
            return built->objectName() == outletName ? built : built->findChild<QWidget *>(outletName);
        };
        m_contentView = find(QStringLiteral("contentView"));
        m_bottomBarContentView = find(QStringLiteral("bottomBarContentView"));
    }
    nibDidLoad();
}

void BaseSheet::createSheet()
{
    if (m_sheet || !m_contentView)
        return;
    const QSize content = m_contentView->size();
    const int width = content.width();
    const int footer = m_bottomBarContentView ? m_bottomBarContentView->height() : 0;
    const QString title = titleForHeader();
    const int header = title.isNull() ? 0 : headerHeight;
    const int height = content.height() + footer + header;

    auto *window = new QDialog;
    window->setObjectName(nibName().section(u'.', 0, 0));
    window->setSizeGripEnabled(false);
    window->resize(width, height);
    if (isResizable()) {
        // A content smaller than the minimum opens at its own size, as one larger than the maximum.
        window->setMinimumSize(minSheetSize().boundedTo(window->size()));
        window->setMaximumSize(maxSheetSize().expandedTo(window->size()));
    } else {
        window->setFixedSize(width, height);
    }

    // The content at its own size and its own resizing; header and footer span the width.
    m_contentView->setParent(window);
    m_contentView->setGeometry(0, header, width, content.height());
    m_contentView->show();
    if (m_bottomBarContentView) {
        auto *footerView = new BaseSheet_FooterView(window);
        footerView->setObjectName(QStringLiteral("BaseSheet_FooterView"));
        footerView->setGeometry(0, height - footer, width, footer);
        m_bottomBarContentView->setParent(footerView);
        m_bottomBarContentView->setGeometry(0, 0, width, footer);
        m_bottomBarContentView->show();
        footerView->show();
    }
    if (header > 0) {
        auto *headerView = new BaseSheet_HeaderView(window);
        headerView->setObjectName(QStringLiteral("BaseSheet_HeaderView"));
        headerView->setGeometry(0, 0, width, header);
        headerView->setHeaderStyle(headerStyle());
        headerView->setTitle(title);
        headerView->show();
    }
    window->installEventFilter(this);
    // Escape and the window's close button end the sheet like its closing buttons.
    connect(window, &QDialog::rejected, this, [this] { close(); });
    m_sheet = window;
}

bool BaseSheet::eventFilter(QObject *watched, QEvent *event)
{
    // A resized sheet keeps header and footer across its width and its content between them.
    // The type first: a sheet being destroyed still sends events, and is no dialog then.
    if (event->type() == QEvent::Resize && watched == m_sheet && m_contentView) {
        const int width = m_sheet->width();
        const int height = m_sheet->height();
        int top = 0;
        if (auto *header =
                m_sheet->findChild<BaseSheet_HeaderView *>(QString(), Qt::FindDirectChildrenOnly)) {
            header->setGeometry(0, 0, width, header->height());
            top = header->height();
        }
        int bottom = height;
        if (auto *footer =
                m_sheet->findChild<BaseSheet_FooterView *>(QString(), Qt::FindDirectChildrenOnly)) {
            footer->setGeometry(0, height - footer->height(), width, footer->height());
            if (m_bottomBarContentView)
                m_bottomBarContentView->setGeometry(0, 0, width, footer->height());
            bottom = height - footer->height();
        }
        m_contentView->setGeometry(0, top, width, bottom - top);
    }
    return QObject::eventFilter(watched, event);
}

bool BaseSheet::openAsSheetModalForWindow(QWidget *window)
{
    if (!m_sheet || m_open)
        return false;
    m_self = shared_from_this();
    m_open = true;
    if (window)
        Sheet::showOnWindow(m_sheet, window);
    else
        Sheet::showCentred(m_sheet);
    sheetDidAppear();
    return true;
}

void BaseSheet::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_sheet)
        m_sheet->hide();
    // Given up once the current event is handled, so the caller's frame stays valid.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [keep = std::move(m_self)] {}, Qt::QueuedConnection);
}

BaseSheet_HeaderView::BaseSheet_HeaderView(QWidget *parent) : QWidget(parent) {}

void BaseSheet_HeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    const QColor base = ColorAdditions::paneTabHeaderColor();
    BezierPathAdditions::fillPath(painter, rectPath(rect()),
                                  ColorAdditions::blendedColorWithFraction(base, 0.4, Qt::white),
                                  ColorAdditions::blendedColorWithFraction(base, 0.3, Qt::black));
    if (m_style == 0) {
        painter.setPen(QPen(black(0.5), 1));
        painter.drawLine(QPointF(0, h - 1.5), QPointF(w, h - 1.5));
        painter.setPen(QPen(QColor(Qt::white), 1));
        painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    } else if (m_style == 1) {
        painter.setPen(QPen(black(0.5), 1));
        painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    }
    if (m_title.isEmpty())
        return;
    painter.save();
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Engraved: a light copy one point right of and below the dark text.
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
    painter.drawText(QPointF(10, 5 + metrics.ascent()), m_title);
    painter.setPen(black(1.0));
    painter.drawText(QPointF(9, 4 + metrics.ascent()), m_title);
    painter.restore();
}

BaseSheet_FooterView::BaseSheet_FooterView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void BaseSheet_FooterView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    BezierPathAdditions::fillPath(painter, rectPath(rect()), black(0.1), black(0.3));
    painter.fillRect(rect(), black(0.05));
    // A shade just under the top edge, darkest at the edge.
    BezierPathAdditions::fillPath(painter, rectPath(QRectF(0, 1, w, 4)), black(0.3), black(0));
    painter.setPen(QPen(black(0.3), 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
}
