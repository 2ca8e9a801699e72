// Launch and quit, the settings defaults, temporary files and auto-save of the application controller.

#include "app/shell/MyDocument.h"
#include "app/shell/StartupWindowController.h"
#include "model/ContextOperations.h"
#include "model/HistoryDatabase.h"
#include "model/Label.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QTimer>

namespace {

// Unarchives the data stored under the key, accepting "NSColor" as the one class name. A failed
// read gives an invalid QColor, which equals none of the valid colours the tests expect, so a
// missing or unreadable setting shows up as a failed comparison.
QColor colorSetting(const char *key)
{
    const Result<QVariant> color = KeyedUnarchiver::unarchiveObjectWithData(
        UserDefaults::standard().data(QString::fromLatin1(key)), {QStringLiteral("NSColor")});
    return color ? color->value<QColor>() : QColor();
}

} // namespace

using LaunchTest = ShellFixture;

TEST_F(LaunchTest, WithoutDocumentsTheStartWindowShowsAndNoUntitledDocumentOpens)
{
    controller().launch({});
    EXPECT_TRUE(controller().startupWindowController()->isOpen());
    EXPECT_TRUE(controller().documents().isEmpty());
    // Answering true here would let an empty document open beside the start window.
    EXPECT_FALSE(MyDocumentController::applicationShouldOpenUntitledFile(nullptr));
    EXPECT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);
}

TEST_F(LaunchTest, OpeningAFileAtLaunchShowsItsDocumentAndNoStartWindow)
{
    const QString file = path(QStringLiteral("Tree.arbsql"));
    makeCurrentStore(file, 9);
    // Of the two paths just the first exists. A size of 1 below shows that a missing file leaves
    // no half-opened document in the list and does not stop the other one from opening.
    controller().launch({file, path(QStringLiteral("Missing.arbsql"))});
    ASSERT_EQ(controller().documents().size(), 1);
    EXPECT_EQ(controller().documents().front()->fileURL(), file);
    EXPECT_FALSE(controller().startupWindowController()->isOpen());
}

TEST_F(LaunchTest, QuitClosesTheHistoryStoreAndRemovesEveryTemporaryFile)
{
    controller().launch({});
    const Result<QString> first = controller().createTemporaryFileForData("one", QStringLiteral("png"));
    const Result<QString> second = controller().createTemporaryFileForData("two", QStringLiteral("png"));
    // Both files must exist before the quit, or the checks for an empty list and a missing folder
    // would pass with nothing to remove.
    ASSERT_TRUE(first && second);
    // Read before the quit, because the shared database is null afterwards and could no longer
    // name its store.
    const QString historyStore = HistoryDatabase::sharedHistoryDatabase()->storeURL();
    controller().applicationWillTerminate();
    EXPECT_EQ(HistoryDatabase::sharedHistoryDatabase(), nullptr);
    // Closed means saved and folded back: the store stays, its log is gone.
    EXPECT_TRUE(QFileInfo::exists(historyStore));
    // SQLite keeps its write-ahead log beside the store under the same name plus "-wal". A clean
    // close of the last connection checkpoints the log and deletes it.
    EXPECT_FALSE(QFileInfo::exists(historyStore + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
    EXPECT_TRUE(controller().temporaryFilePaths().isEmpty());
}

using TemporaryFilesTest = ShellFixture;

TEST_F(TemporaryFilesTest, FilesGetUniqueNamesAndKeepTheirData)
{
    QStringList paths;
    // Twenty files with the same suffix in quick succession, so a name that repeats within a short
    // run would collide.
    for (int i = 0; i < 20; ++i) {
        const Result<QString> made =
            controller().createTemporaryFileForData(QByteArray::number(i), QStringLiteral("jpg"));
        ASSERT_TRUE(made) << made.error().toStdString();
        paths.append(*made);
    }
    // The set drops duplicates, so its size matches the list's only when all twenty paths differ.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    // List equality includes the order: the controller reports its files in the order they were
    // made.
    EXPECT_EQ(controller().temporaryFilePaths(), paths);
    for (int i = 0; i < paths.size(); ++i) {
        // Only the two ends of the name are fixed. The suffix was passed as "jpg", so the dot
        // comes from the controller.
        EXPECT_TRUE(QFileInfo(paths[i]).fileName().startsWith(u"Temp"));
        EXPECT_TRUE(paths[i].endsWith(u".jpg"));
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Each file holds its own index as text, for example "7" for the eighth path, so data
        // written to the wrong path would be noticed.
        EXPECT_EQ(file.readAll(), QByteArray::number(i));
    }
    controller().purgeTemporaryFiles();
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
    // The folder comes back on demand; purging a missing folder is no error.
    controller().purgeTemporaryFiles();
    // The purge above removed the folder itself, so this call has to create it again before it can
    // write.
    EXPECT_TRUE(controller().createTemporaryFileForData("again", QStringLiteral("png")));
}

TEST_F(TemporaryFilesTest, ASuffixWithAPathIsRefused)
{
    // The suffix becomes part of the file path, so one with a separator could lead out of the
    // temporary folder. The refusal comes back as an error result, and the path list stays empty
    // so that a later purge has no such path to act on.
    EXPECT_FALSE(controller().createTemporaryFileForData("x", QStringLiteral("../escape")));
    EXPECT_TRUE(controller().temporaryFilePaths().isEmpty());
}

// The settings of the launch table, with the values a launch on an empty configuration writes.
class LaunchDefaultsTest : public ShellFixture {
protected:
    // The order matters. The test of the empty configuration never calls the controller itself, so
    // the defaults it reads must already have been written by the base SetUp. Clearing the
    // settings after that call would wipe them again.
    void SetUp() override
    {
        // keys() hands out a separate list, so removing values inside the loop does not disturb
        // the iteration.
        for (const QString &key : UserDefaults::standard().dictionaryRepresentation().keys())
            UserDefaults::standard().removeValue(key);
        ShellFixture::SetUp();
    }
};

TEST_F(LaunchDefaultsTest, AnEmptyConfigurationGetsEveryDefault)
{
    // The C++ type of each value counts as well as the value: true is stored as a Boolean QVariant
    // and 90 as an int, and both are compared below. A new default needs the type here that the
    // controller writes.
    const struct {
        const char *key;
        QVariant value;
    } expected[] = {
        {"maxPersonAge", 90},
        {"reduceLargePictureSizesForMedia", false},
        {"propagateCoordinatesToOtherEventsOnSet", true},
        {"showHelpTextInEmptyList", true},
        {"showHelpBars", true},
        {"panePositionsEditable", true},
        {"showRemoveItemsWarning", true},
        {"alwaysSizeToFitCharts", true},
        {"animateFloatingWidgets", true},
        {"keyboardPaneNavigationEnabled", true},
        {"showNumberOfItemsInSubPaneDisplayName", true},
        {"AutoStartSlideShowInMediaPane", true},
        {"adjustDateDateFormat", QStringLiteral("MM/dd/yyyy")},
        {"AutoCompletitionEnabled", true},
        {"AutoSaveActive", false},
        {"AutoSaveInterval", 10},
        {"panesBackgroundColor", 0},
    };
    // One snapshot serves all the checks, so they judge the same state of the settings.
    const QVariantMap stored = UserDefaults::standard().dictionaryRepresentation();
    for (const auto &row : expected) {
        SCOPED_TRACE(row.key);
        // value() on an absent key would give an invalid QVariant. Stopping here names the missing
        // key through the trace instead.
        ASSERT_TRUE(stored.contains(QString::fromLatin1(row.key)));
        // QVariant compares numbers across types, so a stored 1 would equal true here. The type
        // check that follows tells the two apart.
        EXPECT_EQ(stored.value(QString::fromLatin1(row.key)), row.value);
        // A Boolean stays a Boolean and a number a number in the settings file.
        EXPECT_EQ(stored.value(QString::fromLatin1(row.key)).typeId(), row.value.typeId());
    }
    // Checked for presence alone. The date picker format, for one, follows the default locale, so
    // a fixed text would fail under another locale.
    EXPECT_TRUE(stored.contains(QStringLiteral("eventInfos")));
    EXPECT_TRUE(stored.contains(QStringLiteral("dateFormatsV6")));
    EXPECT_TRUE(stored.contains(QStringLiteral("dateFormatForDatePicker")));
    // A launch leaves these two keys unset, so readers must cope with their absence. A forced
    // colour reset does write the toolbar key, as 0.
    EXPECT_FALSE(stored.contains(QStringLiteral("mainWindowToolbarBackground")));
    EXPECT_FALSE(stored.contains(QStringLiteral("nameFormat")));

    // QColor compares its stored components, which are finer than 8 bits. The archive therefore
    // has to carry values such as 0.81 and 0.985 precisely enough to come back as the same colour.
    EXPECT_EQ(colorSetting("functionsListBackgroundColor"), QColor::fromRgbF(0.7f, 0.81f, 0.985f));
    EXPECT_EQ(colorSetting("paneTabHeaderColor"), QColor::fromRgbF(0.7f, 0.81f, 0.985f));
    EXPECT_EQ(colorSetting("manColor"), QColor::fromRgbF(0.6f, 0.7f, 1.0f));
    EXPECT_EQ(colorSetting("womanColor"), QColor::fromRgbF(1.0f, 0.7f, 0.6f));
    EXPECT_EQ(colorSetting("childColor"), QColor::fromRgbF(1.0f, 1.0f, 0.7f));
}

TEST_F(LaunchDefaultsTest, StoredValuesStayEvenOfAnotherType)
{
    UserDefaults &defaults = UserDefaults::standard();
    // A text where the default is the number 90. Defaults are filled in by presence of the key, so
    // a check of the type or a conversion to a number, which would replace "old", breaks this. The
    // other values differ from their defaults too: false for true and 3 for 10.
    defaults.setValue(QStringLiteral("maxPersonAge"), QStringLiteral("old"));
    defaults.setValue(QStringLiteral("showHelpBars"), false);
    defaults.setValue(QStringLiteral("AutoSaveInterval"), 3);
    const QByteArray green = KeyedArchiver::archivedDataWithRootObject(QColor(Qt::green));
    defaults.setValue(QStringLiteral("manColor"), green);
    // Constructing another controller is the step under test: it runs the filling of defaults
    // again, now over settings that already hold values.
    MyDocumentController second;
    EXPECT_EQ(defaults.value(QStringLiteral("maxPersonAge")), QStringLiteral("old"));
    EXPECT_EQ(defaults.value(QStringLiteral("showHelpBars")), false);
    EXPECT_EQ(defaults.value(QStringLiteral("AutoSaveInterval")), 3);
    // Compares the archive's bytes, not the colour read from it, so even rewriting the same green
    // in another encoding would be noticed.
    EXPECT_EQ(defaults.data(QStringLiteral("manColor")), green);
}

TEST_F(LaunchDefaultsTest, AColourResetRewritesEveryColourAndTheBackgrounds)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("womanColor"),
                      KeyedArchiver::archivedDataWithRootObject(QColor(Qt::red)));
    defaults.setValue(QStringLiteral("panesBackgroundColor"), 4);
    defaults.setValue(QStringLiteral("mainWindowToolbarBackground"), 1);
    // With false, values already stored are kept: red stays and the toolbar background stays 1.
    controller().setStandardUserDefaultColors(false);
    EXPECT_EQ(colorSetting("womanColor"), QColor(Qt::red));
    EXPECT_EQ(defaults.integer(QStringLiteral("mainWindowToolbarBackground")), 1);

    // With true, stored values are overwritten: red returns to the standard colour, the panes
    // background goes from 4 to 0 and the toolbar background from 1 to 0.
    controller().setStandardUserDefaultColors(true);
    EXPECT_EQ(colorSetting("womanColor"), QColor::fromRgbF(1.0f, 0.7f, 0.6f));
    EXPECT_EQ(defaults.integer(QStringLiteral("panesBackgroundColor")), 0);
    EXPECT_EQ(defaults.value(QStringLiteral("mainWindowToolbarBackground")), 0);
}

TEST_F(LaunchDefaultsTest, TheDatePickerFormatGetsAFourDigitYear)
{
    const struct {
        QLocale locale;
    } locales[] = {{QLocale(QLocale::German, QLocale::Germany)},
                   {QLocale(QLocale::English, QLocale::UnitedStates)},
                   {QLocale(QLocale::Japanese, QLocale::Japan)}};
    // A default-constructed QLocale takes on the current default. It is put back at the end
    // because setDefault() works for the whole process and would reach later tests. The loop uses
    // EXPECT, which does not return early, so the restoring line is reached.
    const QLocale previous;
    for (const auto &row : locales) {
        SCOPED_TRACE(row.locale.name().toStdString());
        QLocale::setDefault(row.locale);
        // Stored values are kept when defaults are filled in, so without this removal the second
        // and third rounds would still see the format of the first locale.
        UserDefaults::standard().removeValue(QStringLiteral("dateFormatForDatePicker"));
        controller().setStandardUserDefaults();
        const QString format = UserDefaults::standard().string(QStringLiteral("dateFormatForDatePicker"));
        QString expected = row.locale.dateFormat(QLocale::ShortFormat);
        // A two-digit year is widened, as in "dd.MM.yy" to "dd.MM.yyyy". A format that already has
        // "yyyy" must be skipped: it contains "yy" twice, and replacing both would give eight
        // letters.
        if (!expected.contains(u"yyyy"))
            expected.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        EXPECT_EQ(format, expected);
        EXPECT_TRUE(format.contains(u"yyyy"));
        // Catches a year that was widened twice, which the check for "yyyy" alone would accept.
        EXPECT_FALSE(format.contains(u"yyyyyy"));
    }
    QLocale::setDefault(previous);
}

using AutoSaveTest = ShellFixture;

TEST_F(AutoSaveTest, TheTimerFollowsTheSettings)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("AutoSaveActive"), false);
    // Switched off means no timer at all, not a stopped one, so callers have to test the pointer.
    EXPECT_EQ(controller().autoSaveTimer(), nullptr);

    defaults.setValue(QStringLiteral("AutoSaveInterval"), 10);
    // Nothing but the setting is touched, and no event loop runs before the next check, so the
    // controller has to react to the change within setValue().
    defaults.setValue(QStringLiteral("AutoSaveActive"), true);
    ASSERT_NE(controller().autoSaveTimer(), nullptr);
    // The setting is in minutes and the timer in milliseconds: 10 becomes 600,000.
    EXPECT_EQ(controller().autoSaveTimer()->interval(), 10 * 60 * 1000);
    EXPECT_TRUE(controller().autoSaveTimer()->isActive());

    // An interval of 0 (or less) would fire without pause.
    for (int interval : {0, -5}) {
        // Auto-save stays switched on here, so a changed interval has to reach the timer by
        // itself. Both 0 and -5 are raised to one minute, 60,000 ms. The timer is fetched anew for
        // each check, so the test does not depend on the same object being kept.
        defaults.setValue(QStringLiteral("AutoSaveInterval"), interval);
        ASSERT_NE(controller().autoSaveTimer(), nullptr);
        EXPECT_EQ(controller().autoSaveTimer()->interval(), 60 * 1000);
    }
    defaults.setValue(QStringLiteral("AutoSaveActive"), false);
    EXPECT_EQ(controller().autoSaveTimer(), nullptr);
}

TEST_F(AutoSaveTest, OnlyEditedDocumentsWithAFileAreSaved)
{
    MyDocument *untitled = controller().makeUntitledDocument();
    const QString file = path(QStringLiteral("Saved.arbsql"));
    makeCurrentStore(file, 9);
    MyDocument *saved = controller().openDocumentWithContentsOfURL(file, false);
    ASSERT_TRUE(untitled && saved);
    int posts = 0;
    ScopedObserver counting(NotificationCenter::defaultCenter(),
                            MyDocument::documentHasBeenSavedNotification(), nullptr,
                            [&](const Notification &) { ++posts; });

    // Called directly, so the test need not wait for an interval to pass.
    controller().autoSaveTimerFired();
    EXPECT_EQ(posts, 0) << "an unchanged document is not written";

    // Both documents are now edited, which leaves the file as the difference between them. One
    // notice follows, the document with a file becomes clean, and the untitled one keeps its
    // unsaved change.
    ContextOperations::createNewLabel(*saved->managedObjectContext());
    ContextOperations::createNewLabel(*untitled->managedObjectContext());
    controller().autoSaveTimerFired();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(saved->isDocumentEdited());
    EXPECT_TRUE(untitled->isDocumentEdited());
    EXPECT_TRUE(fileRequests.isEmpty()) << "auto-save never asks where to save";
}

TEST_F(LaunchTest, TheSaveDialogOfAnImportShowsItsWholeExplanation)
{
    controller().setFileChooser({}); // the dialog the user sees
    const QString explanation = localizedString(QStringLiteral("_GedcomImporter_SavePanelExplanation"),
                                                QStringLiteral("GedcomStrings"));
    // An empty answer from chooseFile() alone would not prove that a dialog appeared. This flag
    // shows that the checks ran to their end.
    bool checked = false;
    // Has to be queued before chooseFile(), which blocks in the dialog's own event loop. The zero
    // timer fires inside that loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [&checked] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("savePanelExplanation"));
        ASSERT_NE(label, nullptr);
        // Lets pending layout events run, so that the sizes measured below are the final ones.
        QCoreApplication::processEvents();
        // heightForWidth() is the height the wrapped text needs at the label's present width;
        // anything less would hide its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the explanation is cut off";
        // At least two lines of text shows that the explanation really wraps, so the check before
        // it is not met by a single short line.
        EXPECT_GE(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing())
            << "it takes lines";
        const auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        // The viewport is the list without its frame and scroll bar, and the size hint of column 0
        // is the width its entries ask for.
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0))
            << "the side bar cuts its places";
        EXPECT_TRUE(WidgetTest::saveScreenshot(dialog, QStringLiteral("import-save-dialog")).ok());
        checked = true;
        // Ends the modal loop, so that chooseFile() returns; a rejected dialog gives the empty
        // path expected below.
        dialog->reject();
    });
    EXPECT_TRUE(controller()
                    .chooseFile({MyDocumentController::FileDialogKind::SaveImportedGedcom,
                                 path(QStringLiteral("Tree.arbsql")), explanation})
                    .isEmpty());
    EXPECT_TRUE(checked);
}
