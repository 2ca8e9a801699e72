// The ancestor chart in the real main window of the sample document: opened from the person
// editor, a person's and a family's chart in both alignments and the three themes, a rich box,
// the options bubble, the boxes' commands, numbering, zoom and refitting, the empty chart.

#include "ChartTestSupport.h"

#include "app/panes/EventSelectorView.h"
#include "app/panes/FontSelectorView.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/ui/ChartOptionWidget.h"
#include "charts/views/AncestorChartChildrenBox.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/AncestorChartPersonBox.h"
#include "charts/views/ChartLine.h"
#include "charts/views/ChartView.h"
#include "drawing/objects/Drawplane.h"
#include "editing/ObjectEditorPane.h"
#include "model/AdditionalName.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/Note.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QBuffer>
#include <QComboBox>
#include <QMainWindow>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the markup a box draws as its text. Names and notes stand in it escaped, so a search for
// one has to go through toHtmlEscaped first or spell out the entities.
QString text(const GraphicsBaseObject &box)
{
    return box.richTextProperty(u"attributedString"_s);
}

// Makes a picture of three to four proportions, encoded as PNG bytes the way picture data is
// stored. The proportions matter: the rich box test derives the height of the drawn picture from
// them.
QByteArray portrait()
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 40));
    QPainter painter(&image);
    painter.fillRect(QRect(20, 10, 20, 25), QColor(240, 200, 160));
    // Painting ends before the image is encoded, so that the bytes hold the finished drawing.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Collects the chart lines from the drawplane the pane has at this moment. Call it after settle,
// since a pending rebuild would still change the objects; the shared pointers keep the lines found
// alive whatever the pane does next.
std::vector<std::shared_ptr<ChartLine>> lines(AncestorChartPane *pane)
{
    std::vector<std::shared_ptr<ChartLine>> found;
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        if (auto line = std::dynamic_pointer_cast<ChartLine>(object))
            found.push_back(line);
    }
    return found;
}

} // namespace

class AncestorChartPaneTest : public ChartWindowTest {};

// Walks the round trip a user makes: from the person editor through its button to the chart, and
// from the root box's command list back to an editor for the same person. The end of the path's
// titles shows after each step which pane is on top.
TEST_F(AncestorChartPaneTest, TheEditorsButtonOpensTheChartWhoseBoxOpensTheEditorAgain)
{
    Person *person = personWithAncestors();
    ASSERT_NE(person, nullptr);
    path()->appendFunctionPaneWithFunctionPaneDescription(person->objectEditFunctionPaneDescription());
    settle();
    auto *editor = dynamic_cast<ObjectEditorPane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    // The button is asked for by the class name of the pane it opens, so a changed caption does
    // not break the test.
    QWidget *button = editor->buttonForPane(u"AncestorChartPane"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    auto *pane = dynamic_cast<AncestorChartPane *>(currentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Ancestor Chart "_s + person->fullName());
    auto *root = dynamic_cast<AncestorChartPersonBox *>(pane->rootBox());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->personObject(), person);
    EXPECT_TRUE(text(*root).contains(person->fullName().toHtmlEscaped()));
    // More than three boxes means that the chart goes past the person and two parents, so at least
    // one grandparent or a second pair is drawn.
    EXPECT_GT(boxCount(pane), 3);
    EXPECT_FALSE(root->subObjects().empty());
    screenshot(u"ancestor-chart-person"_s);

    QPushButton *edit = commandButton(pane, *root, u"EditPersonPane"_s);
    ASSERT_NE(edit, nullptr) << "the box's command list opened";
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(commandButton(pane, *root, u"FanChartPane"_s)->isEnabled()) << "the fan chart opens";
    // Asked for again because the call for the fan chart's button came in between; the pointer
    // from the first call is not relied on after that.
    edit = commandButton(pane, *root, u"EditPersonPane"_s);
    QTest::mouseClick(edit, Qt::LeftButton);
    settle();
    EXPECT_EQ(currentPane()->className(), u"EditPersonPane"_s);
    EXPECT_TRUE(pathTitles().last().endsWith(person->fullName())) << pathTitles().last().toStdString();
}

// Numbers the ancestors through the root box's command, checks the person and one parent both in
// the model and in the drawn text, and then takes everything back with a single undo.
TEST_F(AncestorChartPaneTest, NumberingAncestorsShowsTheNumbersAndIsOneUndoStep)
{
    Person *person = personWithAncestors();
    AncestorChartPane *pane = openChart(u"personObject"_s, person);
    ASSERT_NE(pane, nullptr);
    auto *root = dynamic_cast<AncestorChartPersonBox *>(pane->rootBox());
    ASSERT_NE(root, nullptr);
    QPushButton *number = commandButton(pane, *root, u"GenerateKekule"_s);
    ASSERT_NE(number, nullptr);
    QTest::mouseClick(number, Qt::LeftButton);
    settle();
    // Comparing with an optional fails for a missing number as well as for a wrong one.
    ASSERT_EQ(person->kekule(), std::optional<qint64>(1));
    // The command rebuilt the chart, so the root box is fetched anew; the pointer taken before the
    // click belongs to the earlier set of boxes.
    root = dynamic_cast<AncestorChartPersonBox *>(pane->rootBox());
    EXPECT_TRUE(text(*root).contains(u"(Kekule: 1)"_s)) << "the chart was rebuilt with the numbers";
    auto *parent = dynamic_cast<AncestorChartPersonBox *>(root->subObjects().front().get());
    ASSERT_NE(parent, nullptr);
    // A father has twice the number of his child and a mother one more: from 1 that gives 2 and 3.
    // The first box above the root can be either parent when only one is known, so the expected
    // number follows the person drawn there.
    const qint64 parentNumber = parent->personObject()->isFemale() ? 3 : 2;
    EXPECT_TRUE(text(*parent).contains(u"(Kekule: %1)"_s.arg(parentNumber)));
    screenshot(u"ancestor-chart-numbered"_s);

    UndoManager *undo = context().undoManager();
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    // Compares with the number given above instead of asking for none at all, since the undo
    // brings back whatever the person had before.
    EXPECT_FALSE(person->kekule().has_value() && *person->kekule() == 1);
    // Read without a settle after the undo: parent is a plain pointer into the chart, and a
    // rebuild could replace the box behind it.
    EXPECT_FALSE(parent->personObject()->kekule().has_value() &&
                 *parent->personObject()->kekule() == parentNumber)
        << "one undo takes every number back";
}

// Takes one pane through all six pairs of alignment and theme. Each round sets both options, lets
// the single rebuild happen and then looks at positions, colours and lines of the new boxes.
TEST_F(AncestorChartPaneTest, AFamilysChartInBothAlignmentsAndTheThreeThemes)
{
    Family *family = familyWithChildrenAndAncestors();
    ASSERT_NE(family, nullptr);
    AncestorChartPane *pane = openChart(u"familyObject"_s, family);
    ASSERT_NE(pane, nullptr);
    for (int alignment : {0, 1}) {
        for (int theme : {0, 1, 2}) {
            // The pane serves every round, so the count is compared as a difference and not as a
            // fixed number.
            const int before = pane->rebuildCount();
            pane->setValueForKey(alignment, u"alignment"_s);
            pane->setValueForKey(theme, u"theme"_s);
            // Setting an option only marks the chart as out of date; the boxes are made again when
            // the event loop runs in settle. That is why two changes in a row cost one rebuild.
            EXPECT_TRUE(pane->rebuildPending());
            settle();
            EXPECT_EQ(pane->rebuildCount(), before + 1) << "two option changes, one rebuild";
            // A chart started from a family has one box for all its children as its root, where a
            // person's chart has a person box. It is fetched in every round because the rebuild
            // makes new boxes.
            auto *root = dynamic_cast<AncestorChartChildrenBox *>(pane->rootBox());
            ASSERT_NE(root, nullptr);
            ASSERT_EQ(root->subObjects().size(), 2u) << "man and woman";
            for (const Person *child : family->allChildsInFamily())
                EXPECT_TRUE(text(*root).contains(child->fullName().toHtmlEscaped()));
            // The man's box comes first among the two. The size was asserted above, so front is
            // there to be read.
            const AncestorChartBox &man = *root->subObjects().front();
            if (alignment == 0) {
                // Alignment 0 grows to the right: the man's left edge lies at or beyond the right
                // edge of the children's box.
                EXPECT_GE(man.origin().x(), root->origin().x() + root->size().width());
            } else {
                // Alignment 1 grows downwards: the man's upper edge lies at or below the lower
                // edge of the children's box.
                EXPECT_GE(man.origin().y(), root->origin().y() + root->size().height());
            }
            // Both sides are truth values compared as 0 or 1: the height is above zero in
            // alignment 1 and not in alignment 0.
            EXPECT_DOUBLE_EQ(pane->largestNonChildBoxHeight() > 0, alignment == 1);
            const QColor fill = root->colorProperty(u"fillColor"_s);
            if (theme == 2) {
                EXPECT_EQ(fill, QColor(Qt::white));
                EXPECT_FALSE(root->colorProperty(u"blendColor"_s).isValid());
                for (const auto &line : lines(pane))
                    EXPECT_FALSE(line->boolProperty(u"shadow"_s, true));
            } else if (theme == 1) {
                // Themes 1 and 2 both fill with white, so the border width is looked at here as
                // well.
                EXPECT_EQ(fill, QColor(Qt::white));
                EXPECT_EQ(man.numberProperty(u"borderWidth"_s), 1);
            } else {
                EXPECT_NE(fill, QColor(Qt::white)) << "the children's colour";
                // The tolerance leaves room for rounding in a stored alpha: in eight bits 0.7
                // becomes 178 or 179 of 255, about 0.698 or 0.702.
                EXPECT_NEAR(fill.alphaF(), 0.7, 0.01);
            }
            // The partners are joined by a dashed line; the lines to them carry arrows.
            int dashed = 0;
            int arrows = 0;
            for (const auto &line : lines(pane)) {
                // Each comparison adds 0 or 1, so the sums count the lines that have the property.
                dashed += line->numberProperty(u"lineStyle"_s) == 1;
                arrows += line->numberProperty(u"arrowEnd"_s) == 1;
            }
            // Lower bounds, not exact counts: couples further up add lines of their own, while the
            // two boxes at the root already account for one dashed line and two arrows.
            EXPECT_GE(dashed, 1);
            EXPECT_GE(arrows, 2);
            screenshot(u"ancestor-chart-family-alignment%1-theme%2"_s.arg(alignment).arg(theme));
        }
    }
}

// Gives the person everything a box can show before the chart is opened, then looks for each piece
// in the root box's markup. The name and the note hold characters with a meaning in HTML, so text
// passed on unescaped would be noticed.
TEST_F(AncestorChartPaneTest, ARichBoxShowsPictureNamesNotesAndTheDeadMark)
{
    Person *person = personWithAncestors();
    AdditionalName *name = person->addAdditionName();
    ASSERT_NE(name, nullptr);
    name->setFirstName(u"Jack <b>"_s);
    name->setLastName(u"Nickname"_s);
    Note *note = person->createNote();
    ASSERT_NE(note, nullptr);
    note->setText(u"Emigrated & came back"_s);
    MediaPicture *picture = person->createNewMediaPicture();
    ASSERT_NE(picture, nullptr);
    picture->setPictureData(portrait());
    person->setDeathDate(u"3 MAR 1890"_s);
    AncestorChartPane *pane = openChart(u"personObject"_s, person);
    ASSERT_NE(pane, nullptr);
    // The three options are set before one settle, so the boxes checked below are built with all
    // of them.
    pane->setValueForKey(true, u"showNotes"_s);
    pane->setValueForKey(true, u"markDeadPersons"_s);
    pane->setValueForKey(3, u"generationsCount"_s);
    settle();
    auto *root = dynamic_cast<AncestorChartPersonBox *>(pane->rootBox());
    ASSERT_NE(root, nullptr);
    const QString html = text(*root);
    EXPECT_TRUE(html.contains(u"Jack &lt;b&gt;"_s)) << "outside text stays text";
    EXPECT_TRUE(html.contains(u"font-style:italic"_s));
    EXPECT_TRUE(html.contains(u"Emigrated &amp; came back"_s));
    EXPECT_TRUE(html.contains(u"data:image/png;base64,"_s));
    // The portrait of 60 by 80 is brought to a width of 32: 32 * 80 / 60 is 42.67, rounded to 43.
    EXPECT_TRUE(html.contains(u"width=\"32\" height=\"43\""_s)) << "the picture at the size it is drawn";
    EXPECT_EQ(root->numberProperty(u"markedAsDead"_s), 1);
    EXPECT_GT(root->size().width(), 100);
    // Only for the screenshot: full size and the root box in view, so that the text can be read in
    // the picture.
    pane->graphicsView()->setScalingFactor(100);
    pane->graphicsView()->focusPoint(root->origin());
    screenshot(u"ancestor-chart-rich-box"_s);
}

// Drives the pane through the controls of its bubble, not through setValueForKey, and reads the
// result from the root box after each settle. The steps build on each other: the font and theme
// stay set while the generations and events are changed.
TEST_F(AncestorChartPaneTest, TheOptionsBubbleHoldsTheEventAndFontSelectorsAndRebuilds)
{
    Person *person = personWithAncestors();
    AncestorChartPane *pane = openChart(u"personObject"_s, person);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->optionsButton(), nullptr);
    QTest::mouseClick(pane->optionsButton(), Qt::LeftButton);
    settle();
    QWidget *options = pane->optionsView();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    // The selectors are found by type and object name, so both must stay as they are for the test
    // to reach them.
    auto *events = options->findChild<EventSelectorView *>(u"eventSelector"_s);
    ASSERT_NE(events, nullptr);
    auto *fonts = options->findChild<FontSelectorView *>(u"fontSelector"_s);
    ASSERT_NE(fonts, nullptr);
    screenshotWithSheet(options->window(), u"ancestor-chart-options"_s);

    // Another size from the font panel: the boxes are written in it, the name larger still.
    ASSERT_FALSE(text(*pane->rootBox()).contains(u"font-size:15.0pt"_s));
    // Hands the selector the notification a font panel would send, with only the point size in it.
    // The check before makes sure that 15 points were not in use already.
    fonts->fontChanged(
        {FontSelectorView::fontChangedForViewNotification(), nullptr, {{u"pointSize"_s, 15.0}}});
    settle();
    // The closing quote and bracket directly after the size belong to the check: they match only a
    // span without weight or style, thus the plain text and not the name.
    EXPECT_TRUE(text(*pane->rootBox()).contains(u"font-size:15.0pt;\">"_s));
    // The name is bold and 1.2 times as large: 15 * 1.2 gives 18.
    EXPECT_TRUE(text(*pane->rootBox()).contains(u"font-size:18.0pt; font-weight:bold;\">"_s));

    auto *theme = options->findChild<QComboBox *>(u"theme"_s);
    ASSERT_NE(theme, nullptr);
    ASSERT_EQ(theme->count(), 3);
    theme->setCurrentIndex(1);
    settle();
    EXPECT_EQ(pane->valueForKey(u"theme"_s).toInt(), 1);
    EXPECT_EQ(pane->rootBox()->colorProperty(u"fillColor"_s), QColor(Qt::white))
        << "a man's box in grayscale";

    const int boxes = boxCount(pane);
    auto *generations = options->findChild<QSpinBox *>(u"generationsCount"_s);
    ASSERT_NE(generations, nullptr);
    generations->setValue(1);
    settle();
    EXPECT_EQ(pane->valueForKey(u"generationsCount"_s).toInt(), 1);
    EXPECT_LT(boxCount(pane), boxes);
    // One generation adds at most a man and a woman for each family the person is a child of: with
    // one such family that is 1 + 2 = 3 boxes. A missing parent makes it fewer.
    EXPECT_LE(boxCount(pane), 1 + 2 * int(person->familiesWithPersonAsChild().size()));
    generations->setValue(0);
    settle();
    EXPECT_EQ(boxCount(pane), 1) << "the start person alone";

    ASSERT_TRUE(text(*pane->rootBox()).contains(u"Birth"_s) || person->events().isEmpty());
    // With no event type chosen the box shows no event, as opposed to treating an empty choice as
    // no filter.
    events->deactivateAll();
    settle();
    EXPECT_FALSE(text(*pane->rootBox()).contains(u"Birth"_s)) << "an empty choice hides every event";
}

// Closes a circle in the family data and asks for far more generations than allowed. The chart has
// to come to an end, must not draw the person above himself and must keep the number of boxes
// limited.
TEST_F(AncestorChartPaneTest, GenerationsBeyondTheRangeAndLoopsInTheDataStayBounded)
{
    Person *person = personWithAncestors();
    // The person becomes the parent of his own grandparent: a loop.
    Family *parents = person->familiesWithPersonAsChild().front();
    // Takes the man of the family the person is a child of, or the woman if there is no man. The
    // circle thus closes after two steps upwards: the person, this parent, the person again.
    Person *grandparent = parents->man() ? parents->man() : parents->woman();
    ASSERT_NE(grandparent, nullptr);
    auto *loop = dynamic_cast<Family *>(*context().insertNewObject(u"Family"_s));
    ASSERT_NE(loop, nullptr);
    loop->setMan(person);
    loop->addChildToFamily(grandparent);
    AncestorChartPane *pane = openChart(u"personObject"_s, person);
    ASSERT_NE(pane, nullptr);
    pane->setValueForKey(1000000, u"generationsCount"_s);
    settle();
    // The million asked for is cut to 20.
    EXPECT_EQ(pane->generationsCount(), 20);
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        // The root box is left out because it is the one place where the person belongs.
        if (auto *box = dynamic_cast<AncestorChartPersonBox *>(object.get()); box && box != pane->rootBox()) {
            EXPECT_NE(box->personObject(), person) << "no one is drawn as his own ancestor";
        }
    }
    // The cap on generations would not be enough by itself: twenty doublings give more than a
    // million boxes in the last generation alone, so the number of boxes is checked too.
    EXPECT_LE(boxCount(pane), 8191);
}

// Follows the flag that tells a fitted zoom from one chosen by the user. While it is unset a
// resize fits the chart again; any zoom by hand sets it and a resize then leaves the scale alone,
// until the size-to-fit button clears it.
TEST_F(AncestorChartPaneTest, ZoomStopsAtItsLimitsAndTheChartRefitsUntilTheUserZooms)
{
    AncestorChartPane *pane = openChart(u"personObject"_s, personWithAncestors());
    ASSERT_NE(pane, nullptr);
    ChartView *view = pane->graphicsView();
    EXPECT_FALSE(pane->zoomSliderChangedSinceLastSizeToFit());
    EXPECT_LE(view->scalingFactor(), 100) << "size to fit never enlarges";

    // Resizing refits while the user has not zoomed.
    const double fitted = view->scalingFactor();
    window()->resize(window()->width() - 300, window()->height() - 150);
    // The new size reaches the view through the event loop, so the condition is tried repeatedly,
    // not once.
    QTRY_VERIFY(view->scalingFactor() < fitted);
    const double refitted = view->scalingFactor();

    // One way of zooming and the scale it must lead to. The cases are run on the same view and
    // each starts from the scale the one before left.
    struct Case {
        const char *name;
        std::function<void()> zoom;
        double expected;
    };
    // The order of the rows counts: 2 is raised to 10, 5000 is cut to 300, a click at the top
    // stays at 300, the shift click halves to 150, the minus key halves to 75, and one wheel step
    // multiplies by 1.2 to give 90, from which the pinch leads to 100. A row added or moved
    // changes the expected values after it.
    const Case cases[] = {
        {"set below the range", [view] { view->setScalingFactor(2); }, 10},
        {"set above the range", [view] { view->setScalingFactor(5000); }, 300},
        {"ctrl-click at the top",
         [view] { QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5)); }, 300},
        {"ctrl-shift-click",
         [view] {
             QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(5, 5));
         },
         150},
        {"ctrl-minus", [view] { QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier); }, 75},
        {"ctrl-wheel",
         [view] {
             // An angle of 120 is one notch of an ordinary mouse wheel. The event lives on the
             // stack, so it is sent and handled at once; posting it would hand its ownership to
             // the event queue.
             QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(view, &wheel);
         },
         90},
        {"pinch",
         [view] {
             QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                       QPointF(10, 10), QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)),
                                       0.4, QPointF(), 0);
             QCoreApplication::sendEvent(view, &pinch);
         },
         100},
    };
    for (const Case &c : cases) {
        c.zoom();
        settle();
        EXPECT_NEAR(view->scalingFactor(), c.expected, 0.01) << c.name;
        // The slider holds whole numbers, hence the rounding.
        EXPECT_EQ(pane->zoomSlider()->value(), qRound(c.expected)) << c.name << ": the slider follows";
        EXPECT_TRUE(pane->zoomSliderChangedSinceLastSizeToFit()) << c.name;
    }
    const int rebuilds = pane->rebuildCount();
    window()->resize(window()->width() + 200, window()->height() + 100);
    settle();
    EXPECT_NEAR(view->scalingFactor(), 100, 0.01) << "zoomed by hand: a resize keeps the zoom";
    EXPECT_EQ(pane->rebuildCount(), rebuilds) << "a zoom never rebuilds";
    // The button is the way back to automatic fitting: it clears the flag, and the scale drops
    // below the 100 left by the pinch.
    QTest::mouseClick(pane->sizeToFitButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(pane->zoomSliderChangedSinceLastSizeToFit());
    EXPECT_LT(view->scalingFactor(), 100);
    (void)refitted;
}

// Opens the pane with neither a key nor a start object. The drawplane stays empty, so what the
// picture shows does not come from a chart object.
TEST_F(AncestorChartPaneTest, AChartWithoutAStartShowsTheWarningSign)
{
    AncestorChartPane *pane = openChart(QString(), nullptr);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->drawplane()->objects().empty());
    ChartView *view = pane->graphicsView();
    // Renders the view into an image, so the sign is checked by its pixels.
    const QImage shown = view->grab().toImage();
    // The sign's yellow sits above the middle of what is shown.
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2 - 40);
    EXPECT_NE(centre, QColor(Qt::white));
    screenshot(u"ancestor-chart-empty"_s);
}
