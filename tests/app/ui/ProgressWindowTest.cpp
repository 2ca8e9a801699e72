/*
 * Drives the progress window on real widgets: create it, set texts, icon and value, open it,
 * inspect the dialog and its parts, then close it. The central promise under test is that a setter
 * paints its change before it returns, because the caller may be blocking the event loop;
 * PaintCounter supplies the evidence. Other tests cover the height following the text, the bar's
 * drawing over time, and how long the object lives relative to its callers and its parent window.
 * Parts are found by object name, so renaming a label in the dialog breaks these tests.
 */
#include "app/ui/ProgressWindow.h"
#include "app/ui/ProgressIndicator.h"

#include "platform/images/Images.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // Counting starts here, so paints from before the construction, such as those of opening the
    // window, are left out.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints itself while being counted.
        return false;
    }
};

// The window's text fields, each by its name and setter.
struct TextField {
    const char *field;
    // A member pointer lets one loop run the same checks through all three setters.
    void (ProgressWindow::*setter)(const QString &);
};
const TextField textFields[] = {{"headlineText", &ProgressWindow::setHeadlineTextString},
                                {"informativeText", &ProgressWindow::setInformativeTextString},
                                {"progressText", &ProgressWindow::setProgressTextUnderIndicator}};

class ProgressWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_window.setWindowTitle(QStringLiteral("Document"));
        m_window.setGeometry(200, 150, 640, 420);
        // The parent has to be on screen first, since the sheet's position is compared with its
        // geometry.
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&m_window));
    }

    template <typename T> static T *part(const std::shared_ptr<ProgressWindow> &progress, const char *name)
    {
        // Gives null when no child has both this type and this name. The dialog itself must still
        // exist, so this cannot be used after the parent window is destroyed.
        return progress->progressWindow()->findChild<T *>(QString::fromLatin1(name));
    }

    QMainWindow m_window;
};

TEST_F(ProgressWindowTest, OpensAsWindowModalSheetOverItsWindow)
{
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(&m_window);
    progress->setHeadlineTextString(QStringLiteral("Loading the database"));
    progress->setInformativeTextString(QStringLiteral("Family of Ada"));
    progress->setProgressTextUnderIndicator(QStringLiteral("Preparing indexes"));
    progress->setProgress(40);
    progress->setIcon(Images::imageNamed(QStringLiteral("Family.png"), QSize(64, 64)));
    progress->open();

    QDialog *sheet = progress->progressWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &m_window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // One pixel of slack covers the rounding when the two widths differ by an odd number.
    EXPECT_NEAR(sheet->geometry().center().x(), m_window.geometry().center().x(), 1);
    EXPECT_GE(sheet->geometry().top(), m_window.geometry().top());
    EXPECT_EQ(part<QLabel>(progress, "headlineText")->text(), QStringLiteral("Loading the database"));
    EXPECT_EQ(part<QLabel>(progress, "informativeText")->text(), QStringLiteral("Family of Ada"));
    EXPECT_EQ(part<QLabel>(progress, "progressText")->text(), QStringLiteral("Preparing indexes"));
    EXPECT_DOUBLE_EQ(progress->progress(), 40);

    // The sheet drawn over its window, for a reviewer.
    QImage composed = m_window.grab().toImage();
    {
        // The inner block ends the painter before the image is read again for the pixmap.
        QPainter painter(&composed);
        // Both geometries are in screen coordinates, so their difference is the sheet's place
        // inside the grabbed picture of the main window.
        const QRect at(sheet->geometry().topLeft() - m_window.geometry().topLeft(), sheet->size());
        painter.fillRect(at.translated(3, 4), QColor(0, 0, 0, 50));
        painter.drawImage(at.topLeft(), sheet->grab().toImage());
        painter.setPen(QColor(120, 120, 120));
        // A one-pixel outline drawn with drawRect reaches one pixel beyond the rectangle's width
        // and height, so the rectangle is shrunk to keep the frame on the sheet's edge.
        painter.drawRect(at.adjusted(0, 0, -1, -1));
    }
    // The composed picture is put into a label because the screenshot helper is handed a widget.
    QLabel screen;
    screen.setPixmap(QPixmap::fromImage(composed));
    screen.resize(composed.size());
    EXPECT_TRUE(WidgetTest::saveScreenshot(&screen, QStringLiteral("progress-sheet")).ok());
    progress->close();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ProgressWindowTest, WithoutParentItIsCentredOnTheScreenAndNotASheet)
{
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(nullptr);
    // A negative value asks for the indeterminate bar, as the check on the indicator below
    // confirms.
    progress->setProgress(-1);
    progress->open();
    QDialog *window = progress->progressWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The Manhattan length adds both axes, so 2 allows a rounding error of one pixel in each
    // direction.
    EXPECT_LE((window->geometry().center() - screenCentre).manhattanLength(), 2);
    EXPECT_TRUE(progress->indicator()->isIndeterminate());
    progress->close();
}

// Each text setter during a blocking loop: the field shows the text and has been painted before
// the setter returns, with no turn of the event loop.
TEST_F(ProgressWindowTest, TextSettersRepaintAtOnceWithoutTheEventLoop)
{
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(&m_window);
    progress->open();
    for (const TextField &row : textFields) {
        QLabel *label = part<QLabel>(progress, row.field);
        PaintCounter paints(label);
        for (int step = 1; step <= 3; ++step) {
            // The markup proves that the text is shown as typed, and the changing number makes
            // every step a real change that needs a new paint.
            const QString text = QStringLiteral("<b>Record %1</b>").arg(step);
            (progress.get()->*row.setter)(text);
            EXPECT_EQ(label->text(), text) << row.field;
            // Exactly one paint for each call: after the third text the count must be 3. A lower
            // count means that the paint was left to the event loop, a higher one that a setter
            // painted twice.
            EXPECT_EQ(paints.count, step) << row.field;
        }
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << row.field;
    }
    PaintCounter iconPaints(part<QLabel>(progress, "iconView"));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::darkGreen);
    progress->setIcon(icon);
    EXPECT_EQ(iconPaints.count, 1);
    EXPECT_FALSE(part<QLabel>(progress, "iconView")->pixmap().isNull());
    progress->close();
}

// While open, the window follows the lines each new text takes, however many texts come in a row
// (a count changing under the bar, a long file name wrapping, a short text again), in every field.
TEST_F(ProgressWindowTest, AnOpenWindowFitsItsHeightToTheLinesOfEachNewText)
{
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(&m_window);
    progress->setInformativeTextString(QStringLiteral("Reading"));
    progress->open();
    QDialog *window = progress->progressWindow();
    const QString longText = QStringLiteral("A file name that is far too long for one line: ").repeated(4);
    for (const TextField &row : textFields) {
        QLabel *label = part<QLabel>(progress, row.field);
        // Height with the first short text, taken once and then kept as the reference for the rest
        // of this field's texts. Zero means not taken yet.
        int shortHeight = 0;
        // The order matters: two short texts, two long ones in a row, then a short one, so that
        // growing, staying tall and shrinking back are all passed through.
        const QStringList texts{QStringLiteral("250 of 1,000"), QStringLiteral("500 of 1,000"), longText,
                                longText + QStringLiteral("more"), QStringLiteral("750 of 1,000")};
        for (const QString &text : texts) {
            SCOPED_TRACE(row.field + std::string(" ") + text.toStdString());
            (progress.get()->*row.setter)(text);
            // The height must be exactly what the layout needs at the current width, so neither a
            // cut-off line nor leftover space passes.
            EXPECT_EQ(window->height(), window->layout()->totalHeightForWidth(window->width()));
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "cut off";
            // The long text with "more" added matches neither branch: it is not equal to longText,
            // but it starts with it, so it must not be taken for a short text.
            if (text == longText)
                EXPECT_GT(window->height(), shortHeight) << "grew for the long text";
            else if (!text.startsWith(longText))
                shortHeight = shortHeight == 0 ? window->height() : shortHeight;
            if (text == QStringLiteral("750 of 1,000"))
                EXPECT_EQ(window->height(), shortHeight) << "back to the short height";
        }
    }
    progress->close();
}

TEST_F(ProgressWindowTest, BarRepaintsAtOnceMovesWhileIndeterminateAndShowsAQuarter)
{
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(&m_window);
    progress->open();
    ProgressIndicator *bar = progress->indicator();
    qint64 now = 1000;
    // The bar reads its time from this variable, so the stripe positions depend on the test and
    // not on the speed of the machine. The variable is captured by reference and must outlive the
    // bar's use of the clock.
    bar->setClock([&now] { return now; });
    PaintCounter paints(bar);

    int before = paints.count;
    progress->setProgress(-1);
    EXPECT_TRUE(bar->isIndeterminate());
    EXPECT_EQ(paints.count, before + 1);
    EXPECT_TRUE(bar->isAnimating());
    const QImage first = bar->grab().toImage();
    now += 120; // the main thread is busy meanwhile: no event ran
    // grab() paints the bar as well and raises the count, so the starting value is read again
    // after each picture.
    before = paints.count;
    progress->setProgress(-1);
    EXPECT_EQ(paints.count, before + 1);
    EXPECT_NE(bar->grab().toImage(), first) << "the stripes did not move";
    // The time goes from 1120 to 1320, which is 320 after the first picture. The stripes repeat
    // after 320, so the image must equal the first one, whereas the offset of 120 gave a different
    // one.
    now = 1000 + 16 * 20; // one whole stripe period later
    EXPECT_EQ(bar->grab().toImage(), first) << "the stripes sit where the time says";

    before = paints.count;
    progress->setProgress(25);
    EXPECT_FALSE(bar->isIndeterminate());
    EXPECT_EQ(paints.count, before + 1);
    EXPECT_DOUBLE_EQ(progress->progress(), 25);
    const QImage quarter = bar->grab().toImage();
    const int y = quarter.height() / 2;
    const QColor filled = bar->palette().color(QPalette::Highlight);
    const QColor empty = bar->palette().color(QPalette::Base);
    // The bar's edge should lie at 0.25 of the width. Sampling at 0.20 and 0.30 leaves a margin on
    // both sides for borders and rounding.
    EXPECT_EQ(quarter.pixelColor(int(quarter.width() * 0.20), y), filled);
    EXPECT_EQ(quarter.pixelColor(int(quarter.width() * 0.30), y), empty);

    progress->setProgress(-1);
    EXPECT_DOUBLE_EQ(progress->progress(), 25) << "an indeterminate bar keeps its last value";
    progress->close();
    EXPECT_FALSE(bar->isAnimating());
}

// Opening waits for the window to come up; the program's own timers must not run inside the
// caller's work meanwhile (an auto-save in the middle of a conversion).
TEST_F(ProgressWindowTest, OpeningRunsNoTimerThatIsDue)
{
    bool fired = false;
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, &due, [&fired] { fired = true; });
    // A zero timeout is due at the next turn of the event loop, so any ordinary event processing
    // inside open() would fire it.
    due.start(0); // due at once
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(nullptr);
    progress->open();
    EXPECT_TRUE(progress->progressWindow()->isVisible());
    EXPECT_FALSE(fired);
    progress->close();
    // Once events run normally the timer must still fire: opening may hold it back but must not
    // lose it.
    EXPECT_TRUE(WidgetTest::waitUntil([&fired] { return fired; }));
}

TEST_F(ProgressWindowTest, StaysAliveWhileOpenAndGoesAfterClose)
{
    // A weak pointer watches the object without keeping it alive.
    std::weak_ptr<ProgressWindow> watch;
    std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(&m_window);
    watch = progress;
    progress->open();
    progress.reset();
    // The test has given up its own reference, so the open window must be holding itself alive.
    ASSERT_FALSE(watch.expired());
    watch.lock()->setProgress(50);
    // The temporary from lock() keeps the object alive until close() has returned, and it is gone
    // by the next line, where the object must have expired.
    watch.lock()->close();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ProgressWindowTest, ParentWindowClosedFirstLeavesTheSettersHarmless)
{
    auto parent = std::make_unique<QMainWindow>();
    parent->resize(300, 200);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(parent.get()));
    const std::shared_ptr<ProgressWindow> progress = ProgressWindow::create(parent.get());
    progress->open();
    // The dialog is a child of this window, so Qt destroys it here, while the test still holds the
    // ProgressWindow.
    parent.reset();
    EXPECT_EQ(progress->progressWindow(), nullptr);
    progress->setHeadlineTextString(QStringLiteral("still here"));
    progress->setProgress(10);
    // The value is kept by the object itself, so it can be set and read without a dialog.
    EXPECT_DOUBLE_EQ(progress->progress(), 10);
    progress->close();
}

} // namespace
