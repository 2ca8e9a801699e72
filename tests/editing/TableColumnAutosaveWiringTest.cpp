// Every list the user arranges keeps its columns under its own name: the lists of the sidebar, the
// search results and the tables of the person and family editors, opened in the main window of the
// imported sample.

#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/ui/TableColumnAutosave.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSet>

using namespace Qt::StringLiterals;

// The tests read the column-keeping objects off the live window, so a table counts when its pane
// has really been built and wired. Editors are opened through the path directly, without going
// through a list row.
class TableColumnAutosaveWiringTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // The base setup may have stopped early, and its fatal failure does not end this function
        // by itself.
        if (HasFatalFailure())
            return;
        // The editors open as a new user sees them, whatever an earlier test left: every box open,
        // none moved or stacked behind another.
        const QVariantMap stored = UserDefaults::standard().dictionaryRepresentation();
        // The loop runs over a copy of the defaults, so changing them inside it does not disturb
        // the iterator.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // Matching by prefix catches each key of the two editors, whatever the rest of the key
            // says.
            if (it.key().startsWith(u"EditPersonPane"_s) || it.key().startsWith(u"EditFamilyPane"_s))
                setDefault(it.key(), QVariant());
        }
    }

    QSet<QString> autosaveNames() const
    {
        QSet<QString> names;
        // The search goes through the whole widget tree, including tables that are not visible.
        // Panes opened earlier and still alive are counted too.
        for (const TableColumnAutosave *autosave : window()->findChildren<TableColumnAutosave *>())
            names.insert(autosave->autosaveName());
        return names;
    }

    void openEditor(const char *paneName, const char *objectKey, ManagedObject *object)
    {
        // The description carries the pane's class name and the object to edit. The path then
        // builds the pane from it at the end of the current sidebar item's path, so that item has
        // to be chosen first.
        auto description = FunctionPaneDescription::create(QString::fromUtf8(paneName), &context());
        // The editor looks for its object under this key, so the key must be the one that pane
        // reads.
        description->localFunctionPaneAttributes().insert(QString::fromUtf8(objectKey),
                                                          KeyValueCoding::toVariant(object));
        path()->appendFunctionPaneWithFunctionPaneDescription(description);
        // Work the pane has put off, such as layout, gets its turn before the caller looks at the
        // tables.
        QCoreApplication::processEvents();
    }

    ManagedObject *first(const char *entity) const
    {
        Result<QList<ManagedObject *>> fetched =
            context().executeFetchRequest(FetchRequest(QString::fromUtf8(entity)));
        // Null stands both for a failed fetch and for an entity without objects.
        return fetched && !fetched->isEmpty() ? fetched->front() : nullptr;
    }
};

TEST_F(TableColumnAutosaveWiringTest, EveryListAndEditorTableKeepsItsColumnsUnderItsName)
{
    // A null editor means that the sidebar item's own list is checked; otherwise the first object
    // of the entity is opened in that editor on top of the item.
    const struct {
        const char *sidebarItem;
        const char *editor;
        const char *objectKey;
        const char *entity;
        QStringList names;
    } cases[] = {
        {"Families", nullptr, nullptr, nullptr, {u"FamilyListTableViewV4"_s}},
        {"Sources", nullptr, nullptr, nullptr, {u"SourceListTableViewv2"_s}},
        {"Search", nullptr, nullptr, nullptr, {u"SearchPaneTableView"_s}},
        {"Persons",
         "EditPersonPane",
         "personObject",
         "Person",
         {u"PersonEventsTableViewV9"_s, u"AdditionalNamesTableView"_s, u"FactsTableViewV3"_s,
          u"NoteTableView"_s, u"SourcesTableViewV2"_s}},
        {"Families",
         "EditFamilyPane",
         "familyObject",
         "Family",
         {u"FamilyChildsTableViewV4"_s, u"FamilyEventsTableViewV5"_s}},
    };
    for (const auto &c : cases) {
        // The trace names the case, since the same check fails at the same place for each of them.
        SCOPED_TRACE(c.editor ? c.editor : c.sidebarItem);
        clickSidebarItem(QString::fromUtf8(c.sidebarItem));
        if (c.editor) {
            ManagedObject *object = first(c.entity);
            ASSERT_NE(object, nullptr);
            openEditor(c.editor, c.objectKey, object);
        }
        const QSet<QString> names = autosaveNames();
        // The expected names have to be among those found; further names from other panes do no
        // harm.
        for (const QString &name : c.names)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " is not kept";
    }
}

TEST_F(TableColumnAutosaveWiringTest, AWidthDraggedInAnEditorTableIsStored)
{
    const QString name = u"PersonEventsTableViewV9"_s;
    // Starting without stored columns makes sure that the value found at the end comes from this
    // drag.
    setDefault(name, QVariant());
    clickSidebarItem(u"Persons"_s);
    openEditor("EditPersonPane", "personObject", first("Person"));
    TableColumnAutosave *events = nullptr;
    for (TableColumnAutosave *autosave : window()->findChildren<TableColumnAutosave *>())
        if (autosave->autosaveName() == name)
            events = autosave;
    ASSERT_NE(events, nullptr);
    // The object that keeps the columns is a child of the header it watches, which leads from the
    // name to the widget.
    auto *header = qobject_cast<QHeaderView *>(events->parent());
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->isVisible()) << "the events table shows in the person editor";
    // The edge of the first column that the user may widen.
    int column = 0;
    // Columns of fixed width cannot be dragged, so they are passed over.
    while (column < header->count() && header->sectionResizeMode(column) == QHeaderView::Fixed)
        ++column;
    // The last column does not qualify, and an index past the end, when each column is fixed,
    // fails here as well.
    ASSERT_LT(column, header->count() - 1);
    const int wide = header->sectionSize(column) + 40;
    // The point lies one pixel inside the column's right border, where the header takes hold of
    // it. For a column at 0 that is 100 wide, the press is at x 99, the release at 139 and the new
    // width 140.
    const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                      header->height() / 2);
    WidgetTest::dragWithLeftButton(header->viewport(), edge, edge + QPoint(40, 0));
    // The exact width shows that the drag resized this column; without that, the stored value
    // would prove little.
    ASSERT_EQ(header->sectionSize(column), wide);
    EXPECT_FALSE(UserDefaults::standard().value(name).toList().isEmpty()) << "the dragged width is kept";
}
