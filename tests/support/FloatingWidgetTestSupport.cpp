/*
 * Supplies the widgets, the click helper, the log capture and the fixture for floating-widget
 * tests. The log capture works through state of this file, a list of lines and the handler that
 * was installed before, because a Qt message handler is a plain function without an object.
 */
#include "tests/support/FloatingWidgetTestSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QStringList &collected()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    collected().append(message);
    // Debug and warning messages stop at the list, while critical and fatal ones also reach the
    // earlier handler.
    if (previousHandler && type >= QtCriticalMsg)
        previousHandler(type, context, message);
}

} // namespace

TestFloatingContent::TestFloatingContent(QSize size) : field(new QLineEdit(this))
{
    resize(size);
    // Leaves 4 pixels on both sides: a width of 120 gives a field of 112, and a width of 12 gives
    // the minimum of 10.
    field->setGeometry(4, 4, std::max(10, size.width() - 8), 22);
}

TestFloatingWidget::TestFloatingWidget(QSize contentSize, const QString &nib) : m_nib(nib)
{
    if (contentSize.isValid()) {
        m_content = new TestFloatingContent(contentSize);
        setContentView(m_content);
    }
}

void clickThroughWindow(QWidget *widget, QPoint point)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, point));
}

LogCollector::LogCollector()
{
    // Cleared before the handler goes in, so lines of an earlier collector are not found by this
    // one.
    collected().clear();
    previousHandler = qInstallMessageHandler(collect);
}

LogCollector::~LogCollector()
{
    qInstallMessageHandler(previousHandler);
}

bool LogCollector::contains(const QString &line) const
{
    // Compares whole messages; a part of a line does not match.
    return collected().contains(line);
}

void FloatingWidgetFixture::SetUp()
{
    DocumentFixture::SetUp();
    UserDefaults::standard().setValue(QStringLiteral("animateFloatingWidgets"), 0);
    m_anchorWindow = std::make_unique<QWidget>();
    m_anchorWindow->setGeometry(200, 200, 400, 300);
    m_anchor = new QWidget(m_anchorWindow.get());
    m_anchor->setGeometry(50, 50, 120, 30);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(m_anchorWindow.get()));
}

void FloatingWidgetFixture::TearDown()
{
    // Deletes m_anchor as well, since it is the window's child.
    m_anchorWindow.reset();
    UserDefaults::standard().removeValue(QStringLiteral("animateFloatingWidgets"));
    DocumentFixture::TearDown();
}
