// The themed printing chart in the sample document's window: a person's ancestors on each style in
// white and in black cards, in landscape, printed on one PDF page; a style of an unknown class, an
// empty styles folder and a stored style that is gone.

#include "ChartTestSupport.h"

#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MyDocument.h"
#include "charts/views/ThemedPrintingChartPane.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/PropertyList.h"

#include <QComboBox>
#include <QDir>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// Opens the themed printing pane through the window's path and reads the module and cards its view
// has made for the chosen style. Tests that need other styles set the styles folder before they
// call open; the folder is a static setting, which TearDown puts back. Pop-up choices go through
// choose, after which the module is fetched from the view again. The text fitting is tested on
// cards built directly, without a pane.
class ThemedPrintingChartPaneTest : public ChartWindowTest {
protected:
    // The styles folder belongs to the class, not to a pane, so it would carry over into the next
    // test if it were not reset here.
    void TearDown() override
    {
        ThemedPrintingChartPane::setStylesFolder(QString());
        ChartWindowTest::TearDown();
    }

    // The person goes into the description before the description is appended to the path. With a
    // null person the attribute is left out, and null is returned when the current pane is of
    // another kind.
    ThemedPrintingChartPane *open(Person *person)
    {
        auto description = FunctionPaneDescription::create(u"ThemedPrintingChartPane"_s, &context());
        if (person)
            description->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                              KeyValueCoding::toVariant(person));
        path()->appendFunctionPaneWithFunctionPaneDescription(description);
        settle();
        return dynamic_cast<ThemedPrintingChartPane *>(currentPane());
    }

    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand. This also covers choosing the row that is already current, as with style 0
    // in the first round of the loop.
    static void choose(QComboBox *popUp, int index)
    {
        popUp->setCurrentIndex(index);
        Q_EMIT popUp->activated(index);
        settle();
    }
};

TEST_F(ThemedPrintingChartPaneTest, EachStyleInBothCardsAndInLandscapeOnOnePrintedPage)
{
    Person *person = personWithAncestors();
    ThemedPrintingChartPane *pane = open(person);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Themed Printout"_s);
    QComboBox *styles = pane->stylesPopUpButton();
    QComboBox *boxes = pane->boxesPopUpButton();
    ASSERT_EQ(styles->count(), 2);
    EXPECT_EQ(styles->itemText(0), u"Meadow Tree"_s) << "titles, in the folders' name order";
    EXPECT_EQ(styles->itemText(1), u"Parchment"_s);
    ASSERT_EQ(boxes->count(), 2);
    EXPECT_EQ(boxes->itemText(0), u"White cards"_s);

    for (int style = 0; style < 2; ++style) {
        choose(styles, style);
        // The stored value is the name of the style and not the title shown, and the rows of the
        // pop-up follow the order of stylePaths.
        EXPECT_EQ(pane->valueForKey(u"SelectedStyleName"_s).toString(), pane->stylePaths()[style].name);
        for (int box = 0; box < 2; ++box) {
            choose(boxes, box);
            const BaseThemedPrintChartModule *module = pane->view()->module();
            ASSERT_NE(module, nullptr);
            // An assertion and not an expectation, because front() is called on the list right
            // after it.
            ASSERT_GT(module->boxes().size(), 3u);
            EXPECT_EQ(module->boxes().front()->person(), person);
            EXPECT_FALSE(module->backgroundImage().isNull());
            // The class of the card decides its colour. The cast gives null for a white card, so
            // black is then false.
            const bool black =
                dynamic_cast<const BlackThemedPrintingChartBox *>(module->boxes().front().get());
            EXPECT_EQ(black, box == 1);
            screenshot(u"themed-print-style%1-%2"_s.arg(style).arg(box == 1 ? u"black"_s : u"white"_s));
            for (const auto &card : module->boxes()) {
                QTextDocument text;
                const int size = card->layOutText(text, QFont(), Qt::black);
                // At the smallest size the text may still be higher than its card, so the height
                // is checked only where a larger size was chosen.
                if (size > BaseThemedPrintingChartBox::minimumTextSize) {
                    // The text has the card's height less 20: a card 90 high leaves 70.
                    EXPECT_LE(text.size().height(), card->boxRect().height() - 20)
                        << "no line cut off: " << card->text().name.toStdString();
                }
            }
        }
    }

    const QSizeF portrait = pane->view()->paperSize();
    ASSERT_GT(portrait.height(), portrait.width());
    QTest::mouseClick(pane->landscapeToggleButton(), Qt::LeftButton);
    settle();
    // Transposing swaps the sides: a page of 600 by 840 becomes 840 by 600. The portrait width is
    // therefore the height that the sheet has to fit into below.
    EXPECT_EQ(pane->view()->paperSize(), portrait.transposed()) << "the page takes the new paper";
    EXPECT_LE(pane->view()->sheetRect().height(), portrait.width());
    screenshot(u"themed-print-landscape"_s);

    // The process id in the name keeps test runs at the same time from writing to one file.
    const QString file =
        QDir(QDir::tempPath()).filePath(u"arborly-themed-%1.pdf"_s.arg(QCoreApplication::applicationPid()));
    {
        // The printer has its own block, so that it is destroyed and the PDF is finished before
        // the file is loaded.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ASSERT_TRUE(document()->printOperationWithSettings(printer));
    }
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(file), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    // Closed before the file is removed, since some platforms do not delete a file that is still
    // open.
    pdf.close();
    QFile::remove(file);
}

// The text keeps size 12 where it fits; in a smaller card it shrinks until the whole text fits and
// no word of the name breaks, down to the smallest size.
TEST_F(ThemedPrintingChartPaneTest, BoxTextShrinksOnlyWhereItWouldNotFit)
{
    Person *person = personWithAncestors();
    ASSERT_NE(person, nullptr);
    const WhiteThemedPrintingChartBox roomy(person, QRectF(0, 0, 400, 200));
    ASSERT_FALSE(roomy.text().dates.isEmpty()) << "a text of two parts";
    QTextDocument text;
    EXPECT_EQ(roomy.layOutText(text, QFont(), Qt::black), 12);

    // Less 20 in each direction, this card leaves 70 by 70 for the text, the limit used in the
    // checks below.
    const BlackThemedPrintingChartBox narrow(person, QRectF(0, 0, 90, 90));
    QTextDocument shrunk;
    const int size = narrow.layOutText(shrunk, QFont(), Qt::white);
    EXPECT_LT(size, 12);
    // The size lies strictly between the smallest and 12, so the shrinking stopped because the
    // text fitted and not because it reached the lower end.
    EXPECT_GT(size, BaseThemedPrintingChartBox::minimumTextSize);
    EXPECT_LE(shrunk.size().height(), 70.0);
    QFont bold;
    // The words are measured in bold at the returned size, in pixels. A word wider than 70 could
    // not stay on one line.
    bold.setPixelSize(size);
    bold.setBold(true);
    for (const QString &word : roomy.text().name.split(u' ', Qt::SkipEmptyParts))
        EXPECT_LE(QFontMetricsF(bold).horizontalAdvance(word), 70.0) << word.toStdString();

    // Taking off 20 leaves only 10 by 10, too little for the text at any size, so the lower end
    // itself is returned.
    const WhiteThemedPrintingChartBox tiny(person, QRectF(0, 0, 30, 30));
    QTextDocument least;
    EXPECT_EQ(tiny.layOutText(least, QFont(), Qt::black), BaseThemedPrintingChartBox::minimumTextSize)
        << "never below the smallest size";
}

TEST_F(ThemedPrintingChartPaneTest, UnknownClassesEmptyFoldersAndVanishedStylesGiveAWhitePage)
{
    QTemporaryDir folder;
    // A known title over a class that is gone: the pop-up shows the title, the page stays white.
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"_ThemedPrintingStyle_Meadow"_s));
    // The size and the one box position are well formed, so the class name alone keeps the sheet
    // from being made.
    ASSERT_TRUE(
        PropertyList::writeFile(folder.filePath(u"_ThemedPrintingStyle_Meadow/Description.plist"_s),
                                QVariantMap{{u"Class"_s, u"NoSuchModule"_s},
                                            {u"Size"_s, u"{600, 840}"_s},
                                            {u"BoxPositions"_s, QStringList{u"{{30, 40}, {10, 5}}"_s}}}));
    // Set before open, so that the pane fills its pop-up from this folder.
    ThemedPrintingChartPane::setStylesFolder(folder.path());
    ThemedPrintingChartPane *pane = open(personWithAncestors());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->stylesPopUpButton()->count(), 1);
    EXPECT_EQ(pane->stylesPopUpButton()->currentText(), u"Meadow Tree"_s) << "the title, not its key";
    EXPECT_EQ(pane->view()->module(), nullptr) << "an unknown class makes no sheet";
    screenshot(u"themed-print-unknown-class"_s);

    // A stored style that is gone: the first.
    pane->setValueForKey(u"_Gone"_s, u"SelectedStyleName"_s);
    settle();
    EXPECT_EQ(pane->stylesPopUpButton()->currentIndex(), 0);

    const QString empty = folder.filePath(u"empty"_s);
    ASSERT_TRUE(QDir().mkpath(empty));
    ThemedPrintingChartPane::setStylesFolder(empty);
    // A new pane is opened for the empty folder, because the first one has already filled its
    // pop-up.
    ThemedPrintingChartPane *again = open(personWithAncestors());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->stylesPopUpButton()->count(), 0);
    EXPECT_FALSE(again->stylesPopUpButton()->isEnabled());
    EXPECT_EQ(again->view()->module(), nullptr);
    // Without a module no style can supply the paper size, yet the view must still have one to
    // draw a page.
    EXPECT_GT(again->view()->paperSize().width(), 0) << "the white page stands";
}
