// The genogram in the sample document's window: one and two generations, pictures on and off,
// symbols by sex, the build's family nodes gone afterwards, family lines, and the command button
// drawn on screen only.

#include "ChartTestSupport.h"

#include "charts/views/ChartLine.h"
#include "charts/views/ChartView.h"
#include "charts/views/GenogramChartBox.h"
#include "charts/views/GenogramChartConnection.h"
#include "charts/views/GenogramChartPane.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsLine.h"
#include "model/Family.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/store/ObjectContext.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Makes a picture in memory, so the test needs no image file: one solid colour, encoded as PNG,
// which is the form handed to the person's picture data.
QByteArray portrait()
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 40));
    QByteArray bytes;
    // The buffer writes into bytes through the pointer, so bytes must outlive it, and it must be
    // open for writing before the image is saved.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test opens the pane on a family and inspects what the build left on the drawplane: boxes by
// person, other objects by type. An option change leads to a later rebuild, so the tests first
// wait for it and then look the boxes up again through the helpers.
class GenogramChartPaneTest : public ChartWindowTest {
protected:
    GenogramChartPane *open(Family *family)
    {
        // Null stands for a failed opening as well as for a pane of another type.
        return dynamic_cast<GenogramChartPane *>(openPane(u"GenogramChartPane"_s, u"familyObject"_s, family));
    }
    // The boxes keep their drawplane order, which matters to callers that use the first or last
    // one.
    static std::vector<GenogramChartBox *> boxes(GenogramChartPane *pane)
    {
        std::vector<GenogramChartBox *> found;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
            if (auto *box = dynamic_cast<GenogramChartBox *>(object.get()))
                found.push_back(box);
        }
        return found;
    }
    // Null means the person is not drawn, which some tests expect. A person with several boxes
    // yields the first.
    static GenogramChartBox *boxOf(GenogramChartPane *pane, const Person *person)
    {
        for (GenogramChartBox *box : boxes(pane)) {
            if (box->person() == person)
                return box;
        }
        return nullptr;
    }
    // The predicate gets a plain pointer to each object of any type, so callers can count by
    // dynamic_cast.
    static int count(GenogramChartPane *pane, auto predicate)
    {
        int n = 0;
        for (const GraphicsObjectPtr &object : pane->drawplane()->objects())
            n += predicate(object.get()) ? 1 : 0;
        return n;
    }
};

TEST_F(GenogramChartPaneTest, OneAndTwoGenerationsWithAndWithoutPictures)
{
    Family *family = familyWithChildrenAndAncestors();
    ASSERT_NE(family, nullptr);
    // The picture is attached and the pending change processed before the pane opens, so that the
    // first build can already find it.
    family->man()->createNewMediaPicture()->setPictureData(portrait());
    context().processPendingChanges();
    // The count is fixed at one generation here, because the number of boxes serves as the base
    // for the comparison with two generations.
    setDefault(u"GenogramChartPane_generationsCount"_s, 1);
    GenogramChartPane *pane = open(family);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pathTitles().last().startsWith(u"Genogram"_s));
    const size_t oneGeneration = boxes(pane).size();
    // A lower bound only: besides the couple and their children, the chart can also hold partners
    // of the children.
    EXPECT_GE(oneGeneration, 2 + family->allChildsInFamily().size());
    EXPECT_EQ(count(pane, [](auto *o) { return dynamic_cast<GenogramChartConnection *>(o) != nullptr; }), 0)
        << "the build's family nodes leave the layer";
    EXPECT_GT(count(pane, [](auto *o) { return dynamic_cast<GraphicsLine *>(o) != nullptr; }), 0);

    GenogramChartBox *man = boxOf(pane, family->man());
    GenogramChartBox *woman = boxOf(pane, family->woman());
    ASSERT_NE(man, nullptr);
    ASSERT_NE(woman, nullptr);
    EXPECT_FALSE(man->boolProperty(u"personIsFemale"_s));
    EXPECT_TRUE(woman->boolProperty(u"personIsFemale"_s));
    EXPECT_FALSE(man->pictureProperty(u"personImage"_s).isNull()) << "the picture fills the symbol";
    // The width follows the font scale, 350 at a factor of 1, while the height stays at 100.
    EXPECT_EQ(man->size(), QSizeF(350 * pane->relativeFontScaleFactor(), 100));
    EXPECT_FALSE(man->properties().contains(u"roundEdges"_s));
    // The added 1 lets the last box in drawing order share the man's row; it may just not stand
    // higher.
    EXPECT_LT(man->origin().y(), boxes(pane).back()->origin().y() + 1) << "partners above their children";
    // The partners stand side by side above the junction, the children's row below them.
    EXPECT_EQ(man->origin().y(), woman->origin().y());
    for (Person *child : family->allChildsInFamily()) {
        GenogramChartBox *box = boxOf(pane, child);
        ASSERT_NE(box, nullptr);
        // One row down is the box height of 100 plus a gap of 50.
        EXPECT_EQ(box->origin().y(), man->origin().y() + 100 + 50);
    }
    pane->sizeToFit();
    settle();
    screenshot(u"genogram-one-generation"_s);

    pane->setValueForKey(2, u"generationsCount"_s);
    // More boxes than before is the sign that the second generation has been built. The man's box
    // is then fetched again.
    QTRY_VERIFY(boxes(pane).size() > oneGeneration);
    GenogramChartBox *manNow = boxOf(pane, family->man());
    ASSERT_NE(manNow, nullptr);
    // Only the first family of parents is checked. Unlike front(), mid(0, 1) gives an empty list
    // when there is none, and the loop is skipped.
    for (Family *parents : family->man()->familiesWithPersonAsChild().mid(0, 1)) {
        for (Person *parent : parents->allParentsInFamily()) {
            GenogramChartBox *box = boxOf(pane, parent);
            ASSERT_NE(box, nullptr) << "the partner's parents are drawn";
            // Smaller y is higher up, so parents stand above their child.
            EXPECT_LT(box->origin().y(), manNow->origin().y());
        }
    }
    pane->sizeToFit();
    settle();
    screenshot(u"genogram-two-generations"_s);

    pane->setValueForKey(false, u"showPersonPictures"_s);
    // Hiding pictures need not change the number of boxes, so the pending flag is what tells that
    // the rebuild is over.
    QTRY_COMPARE(pane->rebuildPending(), false);
    ASSERT_NE(boxOf(pane, family->man()), nullptr);
    EXPECT_TRUE(boxOf(pane, family->man())->pictureProperty(u"personImage"_s).isNull());
    settle();
    screenshot(u"genogram-without-pictures"_s);
}

TEST_F(GenogramChartPaneTest, TheCommandButtonIsDrawnOnScreenOnlyNeverInAnExport)
{
    Family *family = familyWithChildrenAndAncestors();
    GenogramChartPane *pane = open(family);
    ASSERT_NE(pane, nullptr);
    GenogramChartBox *man = boxOf(pane, family->man());
    ASSERT_NE(man, nullptr);
    ChartView *view = pane->graphicsView();
    // The button's size goes into the rectangle below in layer units, without scaling, which fits
    // a scaling factor of 100.
    view->setScalingFactor(100);
    // The box is brought into view first, as the grab can only show what lies in the visible part.
    view->focusPoint(man->origin());
    settle();
    // The button's rectangle is relative to the box, so the box's origin is added before
    // converting to view coordinates. toAlignedRect rounds outwards and keeps partly covered
    // pixels.
    const QRect button =
        QRectF(view->viewPointFromLayerPoint(man->origin() + man->rectForOptionsButton().topLeft()),
               man->rectForOptionsButton().size())
            .toAlignedRect();
    // Screen and export are both captured while the boxes have their pane. They are the reference
    // for the second pair of captures below.
    const QImage withButton = view->grab(button).toImage();
    const QImage exported = pane->drawplane()->pngImage();
    ASSERT_FALSE(exported.isNull());

    // Taking the pane away is the only change between the captures, so a difference on screen
    // comes from it. Every box is changed because the export is compared as a whole.
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        if (auto *box = dynamic_cast<GenogramChartBox *>(object.get()))
            box->setHostPane(nullptr);
    }
    view->update();
    settle();
    EXPECT_NE(view->grab(button).toImage(), withButton)
        << "the button shows on screen while the box has a pane";
    EXPECT_EQ(pane->drawplane()->pngImage(), exported) << "the export never had the button";

    // The command list opens the other charts of the person.
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        if (auto *box = dynamic_cast<GenogramChartBox *>(object.get()))
            box->setHostPane(pane);
    }
    // The boxes have their pane back by now. The command is found by the class name of the pane it
    // opens.
    QPushButton *fan = commandButton(pane, *man, u"FanChartPane"_s);
    ASSERT_NE(fan, nullptr);
    QTest::mouseClick(fan, Qt::LeftButton);
    settle();
    EXPECT_EQ(currentPane()->className(), u"FanChartPane"_s);
}

TEST_F(GenogramChartPaneTest, SmallFamiliesPartnersBelowAChildAndTheDeadMark)
{
    // A woman alone without children: one box and no family line.
    Person *wilma = makePerson(u"Wilma"_s, u"Allein"_s, true, u"1950"_s);
    GenogramChartPane *pane = open(makeFamily(nullptr, wilma, {}));
    ASSERT_NE(pane, nullptr);
    // The missing man gets no placeholder box, and without a second partner or a child there is
    // nothing to join by a line.
    EXPECT_EQ(boxes(pane).size(), 1u);
    EXPECT_EQ(count(pane, [](auto *o) { return dynamic_cast<GraphicsLine *>(o) != nullptr; }), 0);

    // Sepp married Wally and has no children: Wally stands below him, joined by a dashed line.
    // Dora is a mother without a partner: nothing stands below her.
    Person *fritz = makePerson(u"Fritz"_s, u"Stamm"_s, false, u"1890"_s);
    Person *frieda = makePerson(u"Frieda"_s, u"Stamm"_s, true, u"1892"_s);
    Person *sepp = makePerson(u"Sepp"_s, u"Stamm"_s, false, u"1950"_s);
    Person *dora = makePerson(u"Dora"_s, u"Stamm"_s, true, u"1952"_s);
    Person *wally = makePerson(u"Wally"_s, u"Weib"_s, true, u"1951"_s);
    Person *gustl = makePerson(u"Gustl"_s, u"Stamm"_s, false, u"1980"_s);
    Family *parents = makeFamily(fritz, frieda, {sepp, dora});
    makeFamily(sepp, wally, {});
    // Gustl exists only so that his absence from the chart can be checked: Dora has a child, but
    // no partner.
    makeFamily(nullptr, dora, {gustl});
    pane = open(parents);
    ASSERT_NE(pane, nullptr);
    GenogramChartBox *seppsBox = boxOf(pane, sepp);
    GenogramChartBox *wallysBox = boxOf(pane, wally);
    ASSERT_NE(seppsBox, nullptr);
    ASSERT_NE(wallysBox, nullptr);
    // The same x, and y lower by the box height of 100 plus a gap of 25, half the gap between
    // rows.
    EXPECT_EQ(wallysBox->origin(), seppsBox->origin() + QPointF(0, 100 + 25)) << "stacked under Sepp";
    int dashed = 0;
    for (const GraphicsObjectPtr &object : pane->drawplane()->objects()) {
        const auto *line = dynamic_cast<const ChartLine *>(object.get());
        // Direction counts: the line must start at Wally's box and end at Sepp's. Style 1 is the
        // dashed one, and exactly one such line is expected.
        if (line && line->originObject().get() == wallysBox && line->destinationObject().get() == seppsBox)
            dashed += line->numberProperty(u"lineStyle"_s) == 1 ? 1 : 0;
    }
    EXPECT_EQ(dashed, 1);
    EXPECT_EQ(boxOf(pane, gustl), nullptr) << "a family without a partner shows no children";
    // Dora herself is still drawn as a child of Fritz and Frieda; only what would hang below her
    // is left out.
    ASSERT_NE(boxOf(pane, dora), nullptr);
    EXPECT_TRUE(boxOf(pane, dora)->belowBoxes().empty());

    // Fritz, born 1890, counts as dead: crossed out unless "markDeadPersons" is off.
    EXPECT_EQ(boxOf(pane, fritz)->numberProperty(u"markedAsDead"_s), 1);
    EXPECT_EQ(boxOf(pane, sepp)->numberProperty(u"markedAsDead"_s), 0);
    pane->setValueForKey(false, u"markDeadPersons"_s);
    // The boxes stay the same in number, so the test waits for the flag before reading the marks.
    QTRY_COMPARE(pane->rebuildPending(), false);
    for (GenogramChartBox *box : boxes(pane))
        EXPECT_EQ(box->numberProperty(u"markedAsDead"_s), 0);
}

TEST_F(GenogramChartPaneTest, ALargerFontWidensEveryBoxNeverItsHeight)
{
    GenogramChartPane *pane = open(familyWithChildrenAndAncestors());
    ASSERT_NE(pane, nullptr);
    QFont font = BaseOptionsAndFontsFunctionPaneController::baseFont();
    font.setPointSizeF(20);
    pane->resetCachedFontAttributes();
    // The option holds the font as archived data, so the QFont is wrapped in a QVariant and
    // archived before it is set.
    pane->setValueForKey(KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(font)),
                         u"baseFontData"_s);
    QTRY_COMPARE(pane->rebuildPending(), false);
    ASSERT_DOUBLE_EQ(pane->relativeFontScaleFactor(), 2.0);
    // Without this check an empty chart would pass the loop below unnoticed.
    ASSERT_FALSE(boxes(pane).empty());
    // The factor of 2.0 gives 350 * 2 = 700 in width; the height stays at 100.
    for (GenogramChartBox *box : boxes(pane))
        EXPECT_EQ(box->size(), QSizeF(700, 100));
}
