// The regions of a group photo in the picture editor, as a user meets them in the main window of a
// document imported from the sample GEDCOM: drawn where they are stored (from the lower-left
// corner), labelled when wide enough, selected, dragged by a corner or the inside with the mouse
// (one undo step per drag), removed with Delete, and the zoom and fit mode of the view.

#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/EditMediaPicturePane_Picture_ImageView.h"
#include "editing/media/MediaEditingUtilities.h"
#include "editing/subviews/SharedSubView_MediaRelations.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/Person.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using MediaTestFiles::subView;

// A dark blue picture, so that the white outlines and label texts stand out.
QString writePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 110));
    image.save(path, "PNG");
    return path;
}

// Light pixels inside a rectangle of the grabbed view (the outlines and label texts are white).
int lightPixels(const QImage &grab, const QRectF &rect)
{
    int count = 0;
    const QRect area = rect.toAlignedRect().intersected(grab.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count;
        }
    return count;
}

void expectRect(const QRectF &actual, const QRectF &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace

class PictureRegionsTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        setDefault(u"EditMediaPicturePaneV3_openFunctionPaneNames"_s, QVariant());
        const QList<Person *> persons = MediaTestFiles::personsByName(context());
        ASSERT_GE(persons.size(), 2);
        first = persons.at(0);
        second = persons.at(1);
        clickSidebarItem(u"Persons"_s);
        photo =
            first->createNewMediaPictureWithPath(writePicture(files.filePath(u"Group.png"_s), {400, 300}));
        ASSERT_NE(photo, nullptr);
        firstRelation = photo->findRelationToMediaContainer(first);
        secondRelation = second->addMedia(photo);
        ASSERT_TRUE(firstRelation && secondRelation);
        context().processPendingChanges();
    }

    MediaRelationAssignmentPicture *region(MediaRelation *relation, const QRectF &rect)
    {
        relation->setHasMediaRelationAssignment(true);
        auto *assignment =
            dynamic_cast<MediaRelationAssignmentPicture *>(relation->mediaRelationAssignment());
        EXPECT_NE(assignment, nullptr);
        if (assignment)
            assignment->setRect(rect);
        context().processPendingChanges();
        return assignment;
    }

    // Opens the picture's editor; answers its picture view once it has its size.
    EditMediaPicturePane_Picture_ImageView *openEditor()
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(photo->objectEditFunctionPaneDescription());
        editor = dynamic_cast<EditMediaPicturePane *>(currentPane());
        pictureSubView = subView<EditMediaPicturePane_Picture>(editor, "EditMediaPicturePane_Picture");
        if (!pictureSubView || !pictureSubView->imageView())
            return nullptr;
        QCoreApplication::processEvents(); // the first fit
        return pictureSubView->imageView();
    }

    // The view point of a frame point.
    static QPoint at(EditMediaPicturePane_Picture_ImageView *view, const QPointF &framePoint)
    {
        return (framePoint + view->frameOrigin()).toPoint();
    }

    static void drag(EditMediaPicturePane_Picture_ImageView *view, QPoint from, QPoint to, int steps = 6)
    {
        QWidget *target = view->viewport();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(target, from + (to - from) * i / steps);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
    }

    QTemporaryDir files;
    Person *first = nullptr;
    Person *second = nullptr;
    MediaPicture *photo = nullptr;
    MediaRelation *firstRelation = nullptr;
    MediaRelation *secondRelation = nullptr;
    EditMediaPicturePane *editor = nullptr;
    EditMediaPicturePane_Picture *pictureSubView = nullptr;
};

TEST_F(PictureRegionsTest, RegionsAreDrawnFromTheLowerLeftCornerAndLabelledOnlyWhenWideEnough)
{
    MediaRelationAssignmentPicture *wide = region(firstRelation, {0.1, 0.6, 0.2, 0.3});
    // 0.05 of 400 pixels at a fitted zoom below 1 is at most 20 points wide: no label.
    MediaRelationAssignmentPicture *narrow = region(secondRelation, {0.7, 0.1, 0.05, 0.3});
    EditMediaPicturePane_Picture_ImageView *view = openEditor();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isScaleToFit());
    EXPECT_EQ(view->observedRelations().size(), 2);

    // The stored (0.1, 0.6) counts from the bottom: the region's top is 0.1 of the height from the
    // picture's top edge.
    const QRectF P = view->pictureRect();
    const QRectF R = view->rectForMediaRelatationAssignment(wide);
    expectRect(R, {P.x() + 0.1 * P.width(), P.y() + 0.1 * P.height(), 0.2 * P.width(), 0.3 * P.height()},
               1e-6);
    EXPECT_TRUE(view->drawsLabelForAssignment(wide));
    EXPECT_FALSE(view->drawsLabelForAssignment(narrow));
    EXPECT_LE(view->rectForMediaRelatationAssignment(narrow).width(), 32.0);

    const QImage grab = view->viewport()->grab().toImage();
    screenshot(u"picture-regions"_s);
    const QPointF o = view->frameOrigin();
    // The outline's top edge is where the region is, not where a flipped axis would put it.
    EXPECT_GT(lightPixels(grab, QRectF(R.left() + 14, R.top() - 2, R.width() - 28, 4).translated(o)), 4);
    const double mirroredTop = P.y() + 0.6 * P.height();
    EXPECT_EQ(lightPixels(grab, QRectF(R.left() + 14, mirroredTop - 2, R.width() - 28, 4).translated(o)), 0);
    // The wide region's label sits above it; the narrow one has none.
    EXPECT_GT(lightPixels(grab, QRectF(R.left() + 4, R.top() - 22, R.width() - 8, 14).translated(o)), 3);
    const QRectF N = view->rectForMediaRelatationAssignment(narrow);
    EXPECT_EQ(lightPixels(grab, QRectF(N.left() - 4, N.top() - 24, N.width() + 8, 12).translated(o)), 0);

    // A region without area draws nothing and takes no click.
    wide->setRect({0.1, 0.6, 0, 0.3});
    context().processPendingChanges();
    EXPECT_EQ(view->rectForMediaRelatationAssignment(wide), QRectF(-1, -1, -1, -1));
}

TEST_F(PictureRegionsTest, DraggingALowerLeftCornerPastTheRightEdgeLeavesTheMinimumWidthInOneUndoStep)
{
    MediaRelationAssignmentPicture *face = region(firstRelation, {0.1, 0.2, 0.2, 0.3});
    EditMediaPicturePane_Picture_ImageView *view = openEditor();
    ASSERT_NE(view, nullptr);
    UndoManager *undo = context().undoManager();
    ASSERT_NE(undo, nullptr);
    QCoreApplication::processEvents(); // close the set-up's undo group
    const int stepsBefore = undo->undoCount();

    const QRectF R = view->rectForMediaRelatationAssignment(face);
    // Grab the lower-left corner, drag it far past the region's right edge.
    drag(view, at(view, R.bottomLeft() + QPointF(2, -2)),
         at(view, R.bottomLeft() + QPointF(R.width() + 80, -2)));
    EXPECT_EQ(view->selectedAssignment(), face);
    EXPECT_EQ(view->clickedSector(), 0);
    const QRectF dragged = face->rect();
    EXPECT_NEAR(dragged.width(), 0.01, 1e-9);
    EXPECT_NEAR(dragged.x() + dragged.width(), 0.3, 1e-9) << "the right edge stays";
    EXPECT_NEAR(dragged.y() + dragged.height(), 0.5, 1e-9) << "the top edge stays";
    screenshot(u"picture-region-dragged"_s);

    // The whole drag is one undo step, and undoing it puts the region back and redraws it.
    QCoreApplication::processEvents();
    EXPECT_EQ(undo->undoCount(), stepsBefore + 1);
    undo->undo();
    context().processPendingChanges();
    expectRect(face->rect(), {0.1, 0.2, 0.2, 0.3});

    // Moving the region beyond the picture's right edge leaves it touching that edge.
    const QRectF again = view->rectForMediaRelatationAssignment(face);
    drag(view, at(view, again.center()), at(view, again.center() + QPointF(view->pictureRect().width(), 0)));
    EXPECT_EQ(view->clickedSector(), MediaEditingUtilities::moveSector);
    EXPECT_NEAR(face->rect().x(), 0.8, 1e-9);
    EXPECT_NEAR(face->rect().width(), 0.2, 1e-9);

    // A click outside every region deselects; a drag then changes nothing.
    const QRectF before = face->rect();
    drag(view, at(view, view->pictureRect().topLeft() + QPointF(3, 3)),
         at(view, view->pictureRect().topLeft() + QPointF(60, 60)));
    EXPECT_EQ(view->selectedAssignment(), nullptr);
    EXPECT_EQ(face->rect(), before);
}

TEST_F(PictureRegionsTest, DeleteRemovesTheSelectedRegionAndTheRelationsListAgrees)
{
    MediaRelationAssignmentPicture *face = region(firstRelation, {0.3, 0.3, 0.4, 0.4});
    EditMediaPicturePane_Picture_ImageView *view = openEditor();
    ASSERT_NE(view, nullptr);
    auto *relations = subView<SharedSubView_MediaRelations>(editor, "SharedSubView_MediaRelations");
    ASSERT_NE(relations, nullptr);
    ArrayTableModel *model = relations->tableModel();
    const int regionColumn = model->columnForIdentifier(u"assignment"_s);
    ASSERT_GE(regionColumn, 0);
    const auto rowOf = [&](MediaRelation *relation) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->objectAtRow(row) == relation)
                return row;
        return -1;
    };
    const auto regionIcon = [&](MediaRelation *relation) {
        return model->data(model->index(rowOf(relation), regionColumn), Qt::DecorationRole);
    };
    EXPECT_TRUE(regionIcon(firstRelation).isValid());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      at(view, view->rectForMediaRelatationAssignment(face).center()));
    EXPECT_EQ(view->selectedAssignment(), face);
    screenshot(u"picture-region-selected"_s);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(view->selectedAssignment(), nullptr);
    EXPECT_FALSE(firstRelation->hasMediaRelationAssignment());
    EXPECT_FALSE(regionIcon(firstRelation).isValid() && !regionIcon(firstRelation).value<QImage>().isNull());

    // Switching the other link's region on in the list shows the default region at once.
    QTest::mouseClick(
        relations->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier,
        relations->tableView()->visualRect(model->index(rowOf(secondRelation), regionColumn)).center());
    ASSERT_TRUE(secondRelation->hasMediaRelationAssignment());
    auto *added = dynamic_cast<MediaRelationAssignmentPicture *>(secondRelation->mediaRelationAssignment());
    ASSERT_NE(added, nullptr);
    const QRectF P = view->pictureRect();
    expectRect(view->rectForMediaRelatationAssignment(added),
               {P.x() + 0.4 * P.width(), P.y() + 0.4 * P.height(), 0.2 * P.width(), 0.2 * P.height()}, 1e-6);
    const QImage grab = view->viewport()->grab().toImage();
    EXPECT_GT(lightPixels(
                  grab, view->rectForMediaRelatationAssignment(added)
                            .adjusted(14, -2, -14, 0)
                            .translated(view->frameOrigin())
                            .adjusted(0, 0, 0, -view->rectForMediaRelatationAssignment(added).height() + 2)),
              4);
    screenshot(u"picture-region-default"_s);
}

TEST_F(PictureRegionsTest, ZoomKeepsTheVisibleCentreAndFitModeFollowsTheWindow)
{
    EditMediaPicturePane_Picture_ImageView *view = openEditor();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isScaleToFit());
    const double fitted = std::min(double(view->width()) / 400, double(view->height()) / 300) * 0.95;
    EXPECT_NEAR(view->scaling(), fitted, 1e-9);

    // A bigger window refits the picture while fit mode lasts.
    window()->resize(window()->width() + 300, window()->height() + 200);
    QCoreApplication::processEvents();
    const double refitted = std::min(double(view->width()) / 400, double(view->height()) / 300) * 0.95;
    EXPECT_GT(refitted, fitted);
    EXPECT_NEAR(view->scaling(), refitted, 1e-9);

    // Zooming in keeps the picture point in the middle of the visible area there.
    view->setScaling(2.0);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 70);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 40);
    const QPointF centre = view->visibleImageRect().center();
    ButtonBarButton *plus = pictureSubView->buttonWithToolTipKey("_EditMediaPicturePane_MagnifyPlusTooltip");
    ASSERT_NE(plus, nullptr);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->scaling(), 4.0);
    EXPECT_NEAR(view->visibleImageRect().center().x(), centre.x(), 0.5);
    EXPECT_NEAR(view->visibleImageRect().center().y(), centre.y(), 0.5);
    EXPECT_FALSE(view->isScaleToFit());
    screenshot(u"picture-regions-zoomed"_s);

    // Out of fit mode a resize keeps the zoom.
    window()->resize(window()->width() - 200, window()->height() - 100);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->scaling(), 4.0);
}
