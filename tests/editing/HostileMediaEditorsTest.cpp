// Media editors meeting what ordinary steps or other files made hostile, in the main window of a
// document imported from the sample GEDCOM: pictures that would show each other, stored bytes that
// cannot be shown, and files that cannot be added.

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "editing/EditingAlert.h"
#include "editing/media/AddMediaController.h"
#include "editing/media/EditMediaPicturePane.h"
#include "editing/media/MediaEditing.h"
#include "editing/subviews/SharedSubView_Media.h"
#include "editing/subviews/SharedSubView_MediaRelations.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/media/PdfProbe.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/editing/MediaTestFiles.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using MediaTestFiles::subView;

} // namespace

class HostileMediaEditorsTest : public SampleDocumentWindow {
protected:
    // Puts test functions in place of the file chooser and the alerts, which would otherwise wait
    // for a user, and picks the person who owns the media.
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        for (const char *key :
             {"EditMediaPicturePaneV3_openFunctionPaneNames", "EditPersonPaneV6_openFunctionPaneNames"})
            setDefault(QString::fromUtf8(key), QVariant());
        // The list is read when the chooser is called, not now, so a test sets chosenFiles just
        // before the step that asks for files.
        MediaEditing::setFileChooser([this](const MediaEditing::FileRequest &) { return chosenFiles; });
        // Records the alert and answers 0 at once, so the code that raised it carries on and the
        // test can read the text afterwards.
        EditingAlert::setHandler([this](const EditingAlert::Request &request) {
            alerts.append(request);
            return 0;
        });
        FetchRequest fetch(u"Person"_s);
        // Sorted by name, so that the owner does not depend on the order in which the store
        // returns persons.
        fetch.setSortDescriptors({SortDescriptor(u"lastName"_s), SortDescriptor(u"firstName"_s)});
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(fetch);
        ASSERT_TRUE(persons && !persons->isEmpty());
        owner = dynamic_cast<Person *>(persons->front());
        ASSERT_NE(owner, nullptr);
        clickSidebarItem(u"Persons"_s);
    }
    void TearDown() override
    {
        // Both functions hold a pointer to this fixture and would be left pointing at a destroyed
        // object if they stayed in place for the next test.
        MediaEditing::setFileChooser({});
        EditingAlert::setHandler({});
        SampleDocumentWindow::TearDown();
    }
    // Writes a small JPEG named after the title and lets the owner take it in as a file. On
    // failure it records the error and returns null, so callers assert on the result before using
    // it.
    MediaPicture *picture(const char *title, const QColor &colour)
    {
        MediaPicture *made = owner->createNewMediaPictureWithPath(
            MediaTestFiles::writeJpeg(files.filePath(QString::fromUtf8(title) + u".jpg"_s), colour));
        EXPECT_NE(made, nullptr) << title;
        if (made)
            made->setTitle(QString::fromUtf8(title));
        context().processPendingChanges();
        return made;
    }
    // Appends the medium's editor to the path, which makes it the current pane, and looks for the
    // sub view there. A later call gives the sub view of a newer pane, so callers assign the
    // result anew.
    SharedSubView_MediaRelations *relationsOf(BaseMedia *media)
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(media->objectEditFunctionPaneDescription());
        return subView<SharedSubView_MediaRelations>(currentPane(), "SharedSubView_MediaRelations");
    }
    EditMediaPicturePane_Picture *pictureViewOf(MediaPicture *media)
    {
        path()->appendFunctionPaneWithFunctionPaneDescription(media->objectEditFunctionPaneDescription());
        return subView<EditMediaPicturePane_Picture>(currentPane(), "EditMediaPicturePane_Picture");
    }
    // Puts the text of every cell into one flat list, row by row, so a test can search for a
    // description without knowing its column.
    static QStringList descriptions(SharedSubView_MediaRelations *relations)
    {
        QStringList shown;
        QAbstractItemModel *model = relations->tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                shown.append(model->index(row, column).data().toString());
        }
        return shown;
    }

    QTemporaryDir files;
    QStringList chosenFiles;
    // Grows through a whole test and is not emptied between steps, so a second alert is read at
    // index 1.
    QList<EditingAlert::Request> alerts;
    Person *owner = nullptr;
};

TEST_F(HostileMediaEditorsTest, ThePickerOffersNoEntryThatWouldShowAPictureInsideItself)
{
    MediaPicture *wedding = picture("Wedding", QColor(200, 160, 90));
    MediaPicture *album = picture("Album", QColor(90, 120, 200));
    ASSERT_TRUE(wedding && album);

    // In the wedding picture's linked entries the user picks the album page: it now shows the picture.
    SharedSubView_MediaRelations *relations = relationsOf(wedding);
    ASSERT_NE(relations, nullptr);
    QTest::mouseClick(relations->addButton(), Qt::LeftButton);
    ObjectSelectionWidget *picker = relations->objectSelectionWidget();
    ASSERT_NE(picker, nullptr);
    std::vector<ManagedObject *> offered = picker->arrayController()->arrangedObjects();
    // Holds the list by reference, so after the second picker's entries are assigned to the same
    // variable the lambda looks through those.
    const auto offers = [&offered](const ManagedObject *object) {
        return std::find(offered.begin(), offered.end(), object) != offered.end();
    };
    EXPECT_TRUE(offers(album));
    EXPECT_FALSE(offers(wedding)) << "not itself";
    // Selects in the controller and calls the commit step directly, in place of clicks inside the
    // picker.
    picker->arrayController()->setSelectedObjects({album});
    relations->addDidCommit();
    // The link runs from the chosen entry to the edited picture: committing in the wedding's
    // editor adds the wedding to the album's media, not the other way round.
    ASSERT_EQ(album->allMedia().count(wedding), 1);
    picker->close();

    // In the album page's entries the wedding picture is not offered, and forcing it adds nothing.
    relations = relationsOf(album);
    ASSERT_NE(relations, nullptr);
    QTest::mouseClick(relations->addButton(), Qt::LeftButton);
    picker = relations->objectSelectionWidget();
    ASSERT_NE(picker, nullptr);
    offered = picker->arrayController()->arrangedObjects();
    EXPECT_FALSE(offers(wedding)) << "the album page shows it: it would show the page inside itself";
    EXPECT_FALSE(offers(album));
    // Only entries that would close a circle are held back; a person can still be linked to the
    // album.
    EXPECT_TRUE(offers(owner));
    ASSERT_NE(picker->contentView(), nullptr);
    screenshotWithSheet(picker->contentView()->window(), u"media-relations-picker-without-cycles"_s);
    picker->arrayController()->setSelectedObjects({wedding});
    relations->addDidCommit();
    // By the same direction, a commit in the album's editor would have put the album among the
    // wedding's media, so that is the list which must stay empty.
    EXPECT_TRUE(wedding->allMedia().isEmpty());
    picker->close();
}

TEST_F(HostileMediaEditorsTest, PicturesAlreadyShownInsideEachOtherOpenTheirEditors)
{
    // As a file of another program or an import may hold them.
    MediaPicture *wedding = picture("Wedding", QColor(200, 160, 90));
    MediaPicture *album = picture("Album", QColor(90, 120, 200));
    // Linked on the model directly, past the picker, which would not offer the second of these
    // links.
    album->addMedia(wedding);
    wedding->addMedia(album);
    context().processPendingChanges();
    for (MediaPicture *medium : {wedding, album}) {
        SharedSubView_MediaRelations *relations = relationsOf(medium);
        ASSERT_NE(relations, nullptr);
        // Paints at once instead of waiting for the event loop, so the rows are drawn from the
        // circular data before their texts are checked.
        relations->tableView()->viewport()->repaint();
        const QStringList shown = descriptions(relations);
        // The other picture's row names it and what shows it, each medium once.
        const QString other = medium == wedding ? u"Album"_s : u"Wedding"_s;
        const auto row = std::find_if(shown.begin(), shown.end(), [&other](const QString &text) {
            return text.startsWith(other + u" - "_s);
        });
        ASSERT_NE(row, shown.end()) << shown.join(u'|').toStdString();
        // Following the circle more than once would repeat the titles. In the wedding's editor the
        // row begins with "Album - " and may contain "Album" once and "Wedding" once.
        EXPECT_EQ(row->count(other), 1) << row->toStdString();
        EXPECT_EQ(row->count(medium->title()), 1) << row->toStdString();
    }
    screenshot(u"media-relations-stored-cycle"_s);
}

TEST_F(HostileMediaEditorsTest, StoredBytesThatCannotBeShownSayWhyInTheEditor)
{
    // Drops earlier probe results, so the document below is examined afresh.
    PdfProbe::clearCache();
    // Each row pairs bytes that cannot be shown with a word the message has to contain and a name
    // for the screenshot. The second is 44 bytes long, four at the start and forty zeros, too
    // little to hold a picture.
    const struct {
        const char *title;
        QByteArray bytes;
        const char *reason;
        const char *screen;
    } rows[] = {
        {"Looping PDF", HostileFiles::selfReferencingPdf(), "PDF", "media-picture-unreadable-pdf"},
        {"Cut JPEG", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, '\0'), "JPEG",
         "media-picture-undecodable"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        MediaPicture *stored = owner->createNewMediaPicture();
        stored->setTitle(QString::fromUtf8(row.title));
        // The bytes are set on the stored object and no file is added, as they would be met in an
        // existing document.
        stored->setPictureData(row.bytes);
        context().processPendingChanges();
        EditMediaPicturePane_Picture *view = pictureViewOf(stored);
        ASSERT_NE(view, nullptr);
        QLabel *problem = view->problemLabel();
        ASSERT_NE(problem, nullptr);
        // The first check asks only whether the label is hidden within its window; the next also
        // needs the window and every parent to be showing.
        EXPECT_TRUE(problem->isVisibleTo(problem->window()));
        EXPECT_TRUE(problem->isVisible()) << "shown in the editor";
        EXPECT_TRUE(problem->text().startsWith(u"This picture cannot be shown:"_s))
            << problem->text().toStdString();
        EXPECT_TRUE(problem->text().contains(QString::fromUtf8(row.reason), Qt::CaseInsensitive))
            << problem->text().toStdString();
        EXPECT_EQ(view->pdfView(), nullptr) << "the PDF library never sees the document";
        // With nothing that can be shown, saving as a file is not offered either.
        EXPECT_FALSE(view->buttonWithToolTipKey("_EditMediaPicturePane_saveAsFileTooltip")->isEnabled());
        screenshot(QString::fromUtf8(row.screen));
    }
}

TEST_F(HostileMediaEditorsTest, FilesThatCannotBeAddedAreNamedWithTheReason)
{
    const QString pipe = files.filePath(u"photo.jpg"_s);
    // A named pipe with the name of a picture. Opening one for reading normally blocks until
    // something writes to it, so code that went by the name alone could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString text = files.filePath(u"letter.png"_s);
    {
        // The block closes the file, so its text is on disk before the file is offered as a
        // picture.
        QFile out(text);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Dear cousin");
    }
    const QString good = MediaTestFiles::writeJpeg(files.filePath(u"Good.jpg"_s), Qt::darkGreen);
    path()->appendFunctionPaneWithFunctionPaneDescription(owner->objectEditFunctionPaneDescription());
    auto *box = subView<SharedSubView_Media>(currentPane(), "SharedSubView_Media");
    ASSERT_NE(box, nullptr);
    // The sample person may already have media, so the test compares with this count and not with
    // fixed numbers.
    const int before = int(owner->allMedia().size());

    // Dropped: the good one comes in, the others are named with their reasons.
    box->addFiles({pipe, good, text});
    EXPECT_EQ(int(owner->allMedia().size()), before + 1);
    // Two files are refused but one alert names them both.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, u"These files were not added:"_s);
    EXPECT_TRUE(alerts[0].informative.contains(pipe + u" cannot be read: it is not a regular file"_s))
        << alerts[0].informative.toStdString();
    EXPECT_TRUE(alerts[0].informative.contains(text)) << alerts[0].informative.toStdString();
    EXPECT_FALSE(alerts[0].informative.contains(good));

    // Chosen through the add panel: the same.
    QTest::mouseClick(box->addButton(), Qt::LeftButton);
    AddMediaController *adder = box->addMediaController();
    ASSERT_NE(adder, nullptr);
    // The test's chooser returns this list when addPicture asks for files.
    chosenFiles = {pipe};
    adder->addPicture();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(alerts[1].informative.contains(u"not a regular file"_s))
        << alerts[1].informative.toStdString();
    // Still one more than at the start: the dropped good file counts, and the refused pipe added
    // nothing.
    EXPECT_EQ(int(owner->allMedia().size()), before + 1);
}
