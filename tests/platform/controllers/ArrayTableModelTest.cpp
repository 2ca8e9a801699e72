/*
 * Puts an ArrayTableModel on an ArrayController filled with managed objects and checks what a Qt
 * view would get from it: row signals, sort order, cell roles, edits and selection. The tests
 * change objects, usually call processPendingChanges() on the context so that the change reaches
 * the controller and the model, and then read the model or its signal spies. While a test runs,
 * the fixture's message handler gathers warnings from a QAbstractItemModelTester in one static
 * list, and TearDown fails the test if that list is not empty.
 */
#include "platform/controllers/ArrayTableModel.h"

#include "platform/controllers/ArrayController.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/platform/controllers/ControllerTestSupport.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QItemSelectionModel>
#include <QSignalSpy>

namespace {

// Collects what the model checker complains about, so a test can assert there was nothing.
QStringList &modelWarnings()
{
    // The list is static because a Qt message handler is a plain function and cannot carry a
    // pointer to the fixture.
    static QStringList warnings;
    return warnings;
}

void collectModelWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category may be null, so it is tested before it is read. Messages that don't match are
    // dropped, not passed on to the previous handler, so other Qt output is silent while a test
    // runs.
    if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
        modelWarnings().append(message);
}

// Gives a result that differs visibly from its input, so a cell shows whether the column's
// transformer was applied.
class UpperCase final : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override { return value.toString().toUpper(); }
};

class ArrayTableModelTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The list outlives each fixture, so it is emptied before the handler goes in; otherwise
        // one test's warnings would fail the next.
        modelWarnings().clear();
        m_previousHandler = qInstallMessageHandler(collectModelWarnings);
    }
    void TearDown() override
    {
        // The test body's locals, model testers included, are gone by now, so the list is
        // complete. The old handler goes back first, so it is restored whatever the check finds.
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(modelWarnings().isEmpty()) << modelWarnings().join(u'\n').toStdString();
    }

    // Reads one column from top to bottom through the display role, so a comparison covers both
    // the row order and the shown text.
    static QStringList column(const QAbstractItemModel &model, int column)
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result.append(model.index(row, column).data().toString());
        return result;
    }

    QtMessageHandler m_previousHandler = nullptr;
};

// The persons of a context in a checked table of first and last names, sorted by one key.
struct PersonTable {
    PersonTable(ObjectContext &context, const char *sortKey)
    {
        // The sort key is set before the content, so the rows are in order from the first load. A
        // null key leaves the controller without sort descriptors.
        if (sortKey)
            controller.setSortDescriptors({SortDescriptor(str(sortKey))});
        controller.setEntityContent(&context, str("Person"));
        // The initialisers are identifier, key path and title. Just the first name is made
        // editable; the edit test relies on the last name staying read-only.
        ArrayTableModel::Column first{str("first"), str("firstName"), str("First")};
        first.editable = true;
        model.setColumns({first, {str("last"), str("lastName"), str("Last")}});
    }
    // Member order matters: the model takes a pointer to the controller and the tester one to the
    // model, so each is built after, and destroyed before, what it points to. The tester therefore
    // also watches the setColumns() call in the constructor body.
    ArrayController controller;
    ArrayTableModel model{&controller};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(ArrayTableModelTest, ContextChangesArriveAsRowSignalsWithoutAReset)
{
    person("Anna", "Berg");
    person("Carl", "Adler");
    context.processPendingChanges();
    PersonTable table(context, "lastName");
    ArrayTableModel &model = table.model;

    // The spies start after the table is filled, so they count just the changes made below.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    ManagedObject *bea = person("Bea", "Christ");
    context.processPendingChanges();
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. Christ sorts after Adler (0) and Berg (1),
    // which gives row 2.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(column(model, 1), QStringList({str("Adler"), str("Berg"), str("Christ")}));

    set(bea, str("lastName"), str("Aal"));
    context.processPendingChanges();
    // "Aal" sorts before "Adler", so Bea goes from row 2 to row 0. In rowsMoved, argument 1 is the
    // source row and argument 4 the destination row.
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2) << "from row 2";
    EXPECT_EQ(moved.at(0).at(4).toInt(), 0) << "to row 0";
    ASSERT_EQ(changed.count(), 1);
    // The change is reported at the row's new place, so a view that handles the signals in order
    // repaints the right row.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().column(), 1) << "every column of the row";
    EXPECT_EQ(column(model, 0), QStringList({str("Bea"), str("Carl"), str("Anna")}));

    ASSERT_TRUE(context.deleteObject(bea).ok());
    context.processPendingChanges();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ArrayTableModelTest, HeaderClicksSortByTheNewColumnFirstAndKeepTheOthersBehind)
{
    person("Bert", "Adler");
    person("Anna", "Berg");
    person("Anna", "Adler");
    context.processPendingChanges();
    PersonTable table(context, nullptr);
    ArrayController &controller = table.controller;
    ArrayTableModel &model = table.model;

    // Sorting by last name and then by first name descending leaves the keys first name
    // descending, last name ascending. Bert comes first, and the older key settles the tie between
    // the two Annas: Adler before Berg.
    model.sort(model.columnForIdentifier(str("last")));
    model.sort(model.columnForIdentifier(str("first")), Qt::DescendingOrder);
    ASSERT_EQ(controller.sortDescriptors().size(), 2);
    EXPECT_EQ(controller.sortDescriptors().at(0).keyPath(), str("firstName"));
    EXPECT_FALSE(controller.sortDescriptors().at(0).ascending());
    EXPECT_EQ(column(model, 0), QStringList({str("Bert"), str("Anna"), str("Anna")}));
    EXPECT_EQ(column(model, 1), QStringList({str("Adler"), str("Adler"), str("Berg")}));

    // The last name moves back to the front, now descending, and the first name stays behind it,
    // still descending. Berg leads, and among the two Adlers Bert comes before Anna.
    model.sort(model.columnForIdentifier(str("last")), Qt::DescendingOrder);
    EXPECT_EQ(controller.sortDescriptors().size(), 2) << "the earlier key of that path was dropped";
    EXPECT_EQ(column(model, 1), QStringList({str("Berg"), str("Adler"), str("Adler")}));
    EXPECT_EQ(column(model, 0), QStringList({str("Anna"), str("Bert"), str("Anna")}));
    EXPECT_EQ(model.columnForIdentifier(str("none")), -1);
}

TEST_F(ArrayTableModelTest, ColumnsShowKeyPathsTransformedValuesAndNoObjects)
{
    ManagedObject *adam = person("Adam", "Adler");
    ManagedObject *family = insert(context, str("Family"));
    set(family, str("man"), obj(adam));
    context.processPendingChanges();
    // Columns refer to a transformer by name, so it is registered before the model gets its
    // columns. The registration is static and is undone at the end of the test.
    ValueTransformer::setValueTransformerForName(std::make_unique<UpperCase>(), str("TestUpperCase"));

    ArrayController controller;
    controller.setEntityContent(&context, str("Family"));
    ArrayTableModel model(&controller);
    ArrayTableModel::Column shout{str("shout"), str("man.lastName"), str("Loud")};
    shout.valueTransformerName = str("TestUpperCase");
    // A column may compute its value from the object (and still observe its key path).
    ArrayTableModel::Column computed{str("computed"), str("man.firstName"), str("Computed")};
    // The function gets the row's object, here the family, not the value at the column's key path.
    computed.value = [](const ManagedObject *object) -> QVariant {
        return QString(object->valueForKeyPath(str("man.firstName")).toString() + str("!"));
    };
    model.setColumns({{str("man"), str("man.fullName"), str("Man")},
                      shout,
                      {str("obj"), str("man"), str("Object")},
                      computed});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), str("Man"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, ArrayTableModel::ColumnIdentifierRole).toString(),
              str("shout"));
    EXPECT_EQ(model.index(0, 0).data().toString(), str("Adam Adler"));
    EXPECT_EQ(model.index(0, 1).data().toString(), str("ADLER"));
    EXPECT_FALSE(model.index(0, 2).data().isValid()) << "an object has no text";
    // The object role gives the object behind the row, whereas the cell's own text comes from the
    // related man.
    EXPECT_EQ(KeyValueCoding::fromVariant(model.index(0, 0).data(ArrayTableModel::ObjectRole)), family);
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // Renaming the man reaches the family's row through the shown path.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set(adam, str("firstName"), str("Abel"));
    context.processPendingChanges();
    // Both the full name and the computed column change, yet one signal covers the row.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), str("Abel Adler"));
    EXPECT_EQ(model.index(0, 3).data().toString(), str("Abel!"));
    ValueTransformer::setValueTransformerForName(nullptr, str("TestUpperCase"));
}

// Turns a name into a small image whose width is the name's length, so cells can tell images apart.
class NameImage final : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override
    {
        const QString text = value.toString();
        if (text.isEmpty())
            return {};
        // The width carries the text length, so "Eve" gives an image 3 pixels wide. Empty text has
        // returned an invalid value above, since an image of width 0 would be a null image.
        QImage image(int(text.size()), 1, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
};

TEST_F(ArrayTableModelTest, ImageValuesAndHeaderImagesAreDecorationsNotText)
{
    person("Eve", "Ebner");
    person("", "Fuchs");
    context.processPendingChanges();
    ValueTransformer::setValueTransformerForName(std::make_unique<NameImage>(), str("TestNameImage"));
    ArrayController controller;
    // Sorting by last name puts Ebner in row 0 and Fuchs, who has an empty first name, in row 1;
    // the checks below depend on that.
    controller.setSortDescriptors({SortDescriptor(str("lastName"))});
    controller.setEntityContent(&context, str("Person"));
    ArrayTableModel model(&controller);
    ArrayTableModel::Column icon{str("icon"), str("firstName")};
    icon.valueTransformerName = str("TestNameImage");
    QImage header(8, 8, QImage::Format_ARGB32);
    header.fill(Qt::blue);
    icon.headerImage = header;
    model.setColumns({icon, {str("last"), str("lastName"), str("Last")}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(model.index(0, 0).data(Qt::DecorationRole).value<QImage>().width(), 3);
    EXPECT_FALSE(model.index(0, 0).data(Qt::DisplayRole).isValid()) << "an image shows no text";
    EXPECT_FALSE(model.index(1, 0).data(Qt::DecorationRole).isValid()) << "no value, no image";
    EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).isValid()) << "text has no decoration";
    EXPECT_EQ(model.index(0, 1).data().toString(), str("Ebner"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QImage>(), header);
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
    ValueTransformer::setValueTransformerForName(nullptr, str("TestNameImage"));
}

TEST_F(ArrayTableModelTest, EditableCellsWriteThroughTheObservedSetter)
{
    ManagedObject *anna = person("Anna", "Berg");
    person("Carl", "Adler");
    context.processPendingChanges();
    PersonTable table(context, "firstName");
    ArrayTableModel &model = table.model;

    ASSERT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    // No processPendingChanges() follows: the object's value and the row order are both checked
    // straight after setData(). Anna in row 0 becomes Zoe and drops behind Carl to row 1.
    EXPECT_TRUE(model.setData(model.index(0, 0), str("Zoe")));
    EXPECT_EQ(anna->stringForKey(str("firstName")), str("Zoe"));
    EXPECT_EQ(column(model, 0), QStringList({str("Carl"), str("Zoe")}))
        << "the edited row moved to its place";
    EXPECT_FALSE(model.setData(model.index(0, 1), str("X"))) << "not editable";
    // The table has two rows, so row 5 gives an invalid index, which setData() must refuse.
    EXPECT_FALSE(model.setData(model.index(5, 0), str("X"))) << "no such row";
}

TEST_F(ArrayTableModelTest, ASelectionModelMirrorsTheControllersSelection)
{
    ManagedObject *anna = person("Anna", "A");
    ManagedObject *bert = person("Bert", "B");
    ManagedObject *carl = person("Carl", "C");
    context.processPendingChanges();
    PersonTable table(context, "lastName");
    ArrayController &controller = table.controller;
    ArrayTableModel &model = table.model;
    QItemSelectionModel selection(&model);
    model.attachSelectionModel(&selection);

    // QItemSelectionModel promises no order for selectedRows(), so the rows are sorted before they
    // are compared.
    const auto selectedRows = [&selection] {
        QList<int> rows;
        for (const QModelIndex &index : selection.selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Nothing has been selected explicitly yet: attaching takes over the selection the controller
    // already has, which is the first row.
    EXPECT_EQ(selectedRows(), QList<int>({0}));

    // The view's choice goes to the controller.
    selection.select(model.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The Rows flag matters, because selectedRows() lists just those rows that are selected in
    // full.
    EXPECT_EQ(controller.selectedObject(), carl);

    // The controller's choice goes to the view, and follows a moved object.
    controller.setSelectedObjects({anna, bert});
    EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
    set(anna, str("lastName"), str("Z"));
    context.processPendingChanges();
    // With Anna's last name now Z the order is Bert, Carl, Anna. The selection follows the
    // objects, so rows 0 and 1 become 0 and 2.
    EXPECT_EQ(selectedRows(), QList<int>({0, 2}));

    // Clearing in the view is refused while the controller avoids an empty selection.
    selection.clearSelection();
    // The test asks only that something stays selected, on both sides, and leaves open which row
    // it is.
    EXPECT_FALSE(selectedRows().isEmpty());
    EXPECT_FALSE(controller.selectedObjects().isEmpty());

    // A re-sort resets the rows and keeps the selection on its objects.
    controller.setSelectedObjects({carl});
    // Sorting by first name descending gives Carl, Bert, Anna, so Carl goes from row 1 to row 0. A
    // selection kept by row number would now be on Bert.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(selectedRows(), QList<int>({controller.indexOf(carl)}));
}

} // namespace
