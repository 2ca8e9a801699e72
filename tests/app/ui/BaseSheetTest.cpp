/*
 * Tests a sheet that takes its content from a registered interface and shows it in a dialog
 * between an optional header and an optional footer. Small builder functions stand in for the
 * interfaces, and a subclass supplies the name, title, style and resizability while counting the
 * calls it receives. Creating a sheet loads the interface and builds the dialog; opening and
 * closing are separate steps that can be repeated. The tests compare exact geometry, follow the
 * sheet's lifetime through weak references, and measure the brightness of drawn pixels for the
 * header and footer.
 */
#include "app/ui/BaseSheet.h"

#include "auxiliary/NibRegistry.h"
#include "platform/appearance/ColorAdditions.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An interface of a content view of the size and, unless the bar height is 0, a bottom bar with a
// close button.
NibRegistry::Builder sheetNib(QSize content, int barHeight)
{
    // Size and bar height are captured by value, because the builder runs later, when a sheet
    // loads. Each call makes a fresh widget tree, and the holder is returned without a parent for
    // the caller to take over.
    return [content, barHeight](QObject *) {
        auto *holder = new QWidget;
        auto *view = new QWidget(holder);
        // The object names are what a sheet finds its parts by, so they must match the names asked
        // for in outlet and in the tests.
        view->setObjectName(u"contentView"_s);
        view->resize(content);
        auto *label = new QLabel(u"Persons to import"_s, view);
        label->setObjectName(u"label"_s);
        label->move(20, 20);
        if (barHeight > 0) {
            auto *bar = new QWidget(holder);
            bar->setObjectName(u"bottomBarContentView"_s);
            bar->resize(content.width(), barHeight);
            auto *close = new QPushButton(u"Close"_s, bar);
            close->setObjectName(u"closeButton"_s);
            // Leaves 10 points free on the right and 4 above and below. With a width of 420 and a
            // bar of 31, the button starts at x 320 and is 23 high.
            close->setGeometry(content.width() - 100, 4, 90, barHeight - 8);
        }
        return holder;
    };
}

// Answers the questions BaseSheet asks through virtual methods and counts the hooks it calls, so
// tests can tell whether a step ran once, twice or not at all.
class TestSheet : public BaseSheet {
public:
    TestSheet(QString nib, QString title, int style = 0, bool resizable = false)
        : m_nib(std::move(nib)), m_title(std::move(title)), m_style(style), m_resizable(resizable)
    {
    }
    QString nibName() const override { return m_nib; }
    QString titleForHeader() const override { return m_title; }
    int headerStyle() const override { return m_style; }
    bool isResizable() const override { return m_resizable; }
    void nibDidLoad() override
    {
        ++nibDidLoadCalls;
        // The constructor's arguments are there already.
        titleSeenInNibDidLoad = m_title;
        // Interfaces without a bottom bar have no such button, so the outlet may be null. The
        // click goes through the overridden close and is therefore counted.
        if (auto *close = outlet<QPushButton>(u"closeButton"_s))
            QObject::connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    }
    void sheetDidAppear() override { ++appeared; }
    void close() override
    {
        // Counts every request, including one for a sheet that is closed already; the base class
        // decides whether anything remains to be done.
        ++closeCalls;
        BaseSheet::close();
    }

    int nibDidLoadCalls = 0;
    int appeared = 0;
    int closeCalls = 0;
    QString titleSeenInNibDidLoad;

private:
    QString m_nib;
    QString m_title;
    int m_style;
    bool m_resizable;
};

class BaseSheetTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registry is static, so the interfaces are registered once for the whole suite.
        // PlainSheet has no bottom bar because its height is 0, and NoContentSheet loads but has
        // no contentView.
        NibRegistry::registerNib(u"BarSheet.nib"_s, sheetNib({420, 200}, 31));
        NibRegistry::registerNib(u"PlainSheet.nib"_s, sheetNib({300, 120}, 0));
        NibRegistry::registerNib(u"LargeSheet.nib"_s, sheetNib({640, 480}, 30));
        NibRegistry::registerNib(u"NoContentSheet.nib"_s, [](QObject *) { return new QWidget; });
    }
    void SetUp() override
    {
        // Drops cached colours before each test, so that the brightness checks do not depend on
        // what an earlier test looked up.
        ColorAdditions::resetColorCache();
        m_window.resize(700, 500);
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&m_window));
    }
    // Searches the whole tree below the dialog and gives null when nothing has the name, which is
    // how tests show that a bar was left out.
    static QWidget *child(QDialog *sheet, const char *name)
    {
        return sheet->findChild<QWidget *>(QString::fromUtf8(name));
    }
    QMainWindow m_window;
};

TEST_F(BaseSheetTest, FooterContentAndHeaderStackFromBottomToTop)
{
    const auto sheet = BaseSheet::create<TestSheet>(u"BarSheet.nib"_s, u"Import Persons"_s);
    EXPECT_EQ(sheet->nibDidLoadCalls, 1);
    EXPECT_EQ(sheet->titleSeenInNibDidLoad, u"Import Persons"_s);
    QDialog *window = sheet->sheet();
    ASSERT_NE(window, nullptr);
    // Header 28, content 200 and footer 31 add up to 259. The content therefore starts at 28 and
    // the footer at 228.
    EXPECT_EQ(window->size(), QSize(420, 28 + 200 + 31));
    EXPECT_EQ(child(window, "BaseSheet_HeaderView")->geometry(), QRect(0, 0, 420, 28));
    EXPECT_EQ(sheet->contentView()->geometry(), QRect(0, 28, 420, 200));
    EXPECT_EQ(child(window, "BaseSheet_FooterView")->geometry(), QRect(0, 228, 420, 31));
    EXPECT_EQ(sheet->bottomBarContentView()->parentWidget(), child(window, "BaseSheet_FooterView"));
    // The geometry is relative to the footer, into which the bar was moved, hence the origin at 0,
    // 0 instead of 228.
    EXPECT_EQ(sheet->bottomBarContentView()->geometry(), QRect(0, 0, 420, 31));
    auto *header = window->findChild<BaseSheet_HeaderView *>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), u"Import Persons"_s);

    // Loading and building again change nothing.
    QWidget *content = sheet->contentView();
    sheet->loadNib();
    sheet->createSheet();
    EXPECT_EQ(sheet->nibDidLoadCalls, 1);
    EXPECT_EQ(sheet->sheet(), window);
    EXPECT_EQ(sheet->contentView(), content);
}

TEST_F(BaseSheetTest, WithoutTitleOrBottomBarThoseBarsAreLeftOut)
{
    const auto untitled = BaseSheet::create<TestSheet>(u"BarSheet.nib"_s, QString());
    // Without the header, 200 + 31 gives 231 and the content moves up to 0. The plain sheet below
    // has a header but no footer: 28 + 120 gives 148.
    EXPECT_EQ(untitled->sheet()->size(), QSize(420, 231));
    EXPECT_EQ(child(untitled->sheet(), "BaseSheet_HeaderView"), nullptr);
    EXPECT_EQ(untitled->contentView()->geometry(), QRect(0, 0, 420, 200));

    const auto plain = BaseSheet::create<TestSheet>(u"PlainSheet.nib"_s, u"Plain"_s);
    EXPECT_EQ(plain->sheet()->size(), QSize(300, 148));
    EXPECT_EQ(child(plain->sheet(), "BaseSheet_FooterView"), nullptr);
    EXPECT_EQ(plain->contentView()->geometry(), QRect(0, 28, 300, 120));
}

TEST_F(BaseSheetTest, SizeLimitsDependOnResizability)
{
    // Smaller than the minimum of 500 by 400: opens at its own size, and keeps it.
    const auto fixed = BaseSheet::create<TestSheet>(u"PlainSheet.nib"_s, QString());
    EXPECT_EQ(fixed->minSheetSize(), QSize(500, 400));
    EXPECT_EQ(fixed->maxSheetSize(), QSize(2000, 2000));
    // A sheet that is not resizable has its minimum and maximum both set to its own size, even
    // where that lies below the general minimum.
    EXPECT_EQ(fixed->sheet()->minimumSize(), QSize(300, 120));
    EXPECT_EQ(fixed->sheet()->maximumSize(), QSize(300, 120));

    const auto resizable = BaseSheet::create<TestSheet>(u"LargeSheet.nib"_s, u"Large"_s, 0, true);
    QDialog *window = resizable->sheet();
    // The height is 28 + 480 + 30 = 538. The general limits apply here because this sheet is
    // resizable.
    EXPECT_EQ(window->size(), QSize(640, 538));
    EXPECT_EQ(window->minimumSize(), QSize(500, 400));
    EXPECT_EQ(window->maximumSize(), QSize(2000, 2000));
    // Opened before it is resized, since Qt holds back resize events for a widget that is hidden.
    ASSERT_TRUE(resizable->openAsSheetModalForWindow(&m_window));
    window->resize(800, 600);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(child(window, "BaseSheet_HeaderView")->geometry(), QRect(0, 0, 800, 28));
    // The bars keep their heights and the content takes the rest: 600 - 28 - 30 = 542, which puts
    // the footer at 570.
    EXPECT_EQ(resizable->contentView()->geometry(), QRect(0, 28, 800, 542));
    EXPECT_EQ(child(window, "BaseSheet_FooterView")->geometry(), QRect(0, 570, 800, 30));
    resizable->close();
}

TEST_F(BaseSheetTest, AnInterfaceThatFailsBuildsNoWindowAndDoesNotOpen)
{
    const auto missing = BaseSheet::create<TestSheet>(u"NoSuchSheet.nib"_s, u"Missing"_s);
    EXPECT_EQ(missing->nibDidLoadCalls, 0);
    EXPECT_EQ(missing->sheet(), nullptr);
    EXPECT_FALSE(missing->openAsSheetModalForWindow(&m_window));
    EXPECT_FALSE(missing->isOpen());
    EXPECT_EQ(missing->appeared, 0);

    const auto empty = BaseSheet::create<TestSheet>(u"NoContentSheet.nib"_s, u"Empty"_s);
    // This interface does load, so the hook runs, unlike for the missing one above. The window
    // fails later, for want of a content view.
    EXPECT_EQ(empty->nibDidLoadCalls, 1);
    EXPECT_EQ(empty->sheet(), nullptr);
    EXPECT_FALSE(empty->openAsSheetModalForWindow(&m_window));
}

TEST_F(BaseSheetTest, AnOpenSheetKeepsItselfAliveUntilClosedOnce)
{
    // The weak pointer watches the sheet without keeping it alive, and the QPointer turns null
    // once the dialog is deleted.
    std::weak_ptr<TestSheet> weak;
    QPointer<QDialog> window;
    {
        const auto sheet = BaseSheet::create<TestSheet>(u"BarSheet.nib"_s, u"Kept"_s);
        ASSERT_TRUE(sheet->openAsSheetModalForWindow(&m_window));
        // The refused second opening must not announce the sheet again, so the count of
        // appearances stays at 1.
        EXPECT_FALSE(sheet->openAsSheetModalForWindow(&m_window)); // open already
        EXPECT_EQ(sheet->appeared, 1);
        weak = sheet;
        window = sheet->sheet();
    }
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal() || window->windowModality() == Qt::WindowModal);

    // The close button ends it; a second close gives nothing up again.
    QTest::mouseClick(window->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    ASSERT_FALSE(weak.expired()); // not before the current event is done
    weak.lock()->close();
    // One call came from the button and one from the line above. The second must not release the
    // sheet's hold on itself again.
    EXPECT_EQ(weak.lock()->closeCalls, 2);
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, because a plain sendPostedEvents outside an event
    // loop does not deliver them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
    // Runs once more before the window is checked, so that a deletion posted while the sheet went
    // is delivered as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(BaseSheetTest, EscapeClosesTheSheet)
{
    // The test holds its own reference throughout, so the sheet outlives its closing and can be
    // asked about its state and opened again.
    const auto sheet = BaseSheet::create<TestSheet>(u"BarSheet.nib"_s, u"Escape"_s);
    ASSERT_TRUE(sheet->openAsSheetModalForWindow(&m_window));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return sheet->sheet()->isVisible(); }));
    QTest::keyClick(sheet->sheet(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_FALSE(sheet->sheet()->isVisible());
    // Opens again after it was closed.
    EXPECT_TRUE(sheet->openAsSheetModalForWindow(&m_window));
    // An open sheet keeps itself alive, so it has to be closed or it would outlast the test.
    sheet->close();
}

// The mean brightness of a pixel row of the image.
double rowLightness(const QImage &image, int y)
{
    // Lightness runs from 0 for black to 1 for white, and so does the mean. The image needs at
    // least one column, as the sum is divided by its width.
    double sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += image.pixelColor(x, y).lightnessF();
    return sum / image.width();
}

TEST_F(BaseSheetTest, HeaderStylesDrawTheirBottomEdges)
{
    QWidget gallery;
    // Three headers of 28 points with gaps of 10 need 104. Their tops lie at 0, 38 and 76,
    // matching the step of 38 in the loop.
    gallery.resize(420, 3 * 28 + 20);
    const int styles[] = {0, 1, 2};
    QImage images[3];
    for (int i = 0; i < 3; ++i) {
        auto *header = new BaseSheet_HeaderView(&gallery);
        header->setGeometry(0, i * 38, 420, 28);
        header->setTitle(u"Header style %1"_s.arg(styles[i]));
        header->setHeaderStyle(styles[i]);
        // Grabbing renders the header without its being shown. The row numbers below count image
        // pixels, so they equal points at a scale of 1.
        images[i] = header->grab().toImage();
    }
    ASSERT_TRUE(WidgetTest::saveScreenshot(&gallery, u"BaseSheet_HeaderStyles"_s).ok());
    // Style 2 draws no line, so its row 26 gives the plain gradient near the bottom edge, against
    // which the other styles are measured.
    const double gradientEnd = rowLightness(images[2], 26);
    // Style 0: a dark line one point above the bottom edge and a white one on it.
    EXPECT_LT(rowLightness(images[0], 26), gradientEnd - 0.1);
    EXPECT_GT(rowLightness(images[0], 27), 0.97);
    // Style 1: only the dark line, on the bottom edge.
    EXPECT_NEAR(rowLightness(images[1], 26), gradientEnd, 0.02);
    EXPECT_LT(rowLightness(images[1], 27), rowLightness(images[2], 27) - 0.1);
    // Other styles: the gradient runs to the edge.
    EXPECT_NEAR(rowLightness(images[2], 27), gradientEnd, 0.03);
    // The gradient starts lighter at the top than the title-bar colour and ends darker.
    const double base = ColorAdditions::paneTabHeaderColor().lightnessF();
    // Column 400 lies far to the right of the title, so the pixel shows the background and not a
    // letter.
    EXPECT_GT(images[2].pixelColor(400, 0).lightnessF(), base);
    EXPECT_LT(images[2].pixelColor(400, 25).lightnessF(), base);
    // The title is there: dark pixels on the left, none on the right.
    bool darkOnTheLeft = false;
    // Scans the area where the title is drawn and looks for one pixel darker than 0.3; the exact
    // shape of the letters depends on the font and is not tested.
    for (int x = 9; x < 100; ++x)
        for (int y = 4; y < 22; ++y)
            darkOnTheLeft |= images[2].pixelColor(x, y).lightnessF() < 0.3;
    EXPECT_TRUE(darkOnTheLeft);
}

TEST_F(BaseSheetTest, SheetOverItsWindowAsAUserSeesIt)
{
    const auto sheet = BaseSheet::create<TestSheet>(u"BarSheet.nib"_s, u"Import Persons"_s);
    ASSERT_TRUE(sheet->openAsSheetModalForWindow(&m_window));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return sheet->sheet()->isVisible(); }));
    // The footer starts at 28 + 200 = 228, so rows 229 and 250, compared below, both lie inside
    // it. Column 10 keeps clear of the button, which begins at 320.
    const QImage shot = sheet->sheet()->grab().toImage();
    ASSERT_TRUE(WidgetTest::saveScreenshot(sheet->sheet(), u"BaseSheet_OverWindow"_s).ok());
    // The footer darkens what lies under it; its top edge is darkest.
    EXPECT_LT(shot.pixelColor(10, 229).lightnessF(), shot.pixelColor(10, 250).lightnessF());
    EXPECT_TRUE(sheet->outlet<QLabel>(u"label"_s)->isVisible());
    sheet->close();
}

} // namespace
