/*
 * Checks that the column widths and order a user drags in a table header are stored in the user
 * defaults and come back in the next table. Each test builds a small table with identified
 * columns, attaches a TableColumnAutosave to its header, and then either drags with the mouse or
 * places a stored value beforehand. The stored value is a list of maps with an identifier and a
 * width, in the order shown from left to right. Attaching applies what is stored, so a prepared
 * value has to be in place before that. The tests share one key in the standard defaults, which is
 * why the fixture clears it.
 */
#include "app/ui/TableColumnAutosave.h"

#include "platform/controllers/ArrayTableModel.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString autosaveName = QStringLiteral("AutosaveTestTableV1");

// A model whose columns carry identifiers in the header, as the array table model's do.
std::unique_ptr<QStandardItemModel> modelWithColumns(const QStringList &identifiers)
{
    auto model = std::make_unique<QStandardItemModel>(3, int(identifiers.size()));
    for (int column = 0; column < identifiers.size(); ++column) {
        // The visible title is the identifier in upper case, so columns matched by title instead
        // of by the identifier role would not be found: "B" is not "b".
        model->setHeaderData(column, Qt::Horizontal, identifiers.at(column).toUpper());
        model->setHeaderData(column, Qt::Horizontal, identifiers.at(column),
                             ArrayTableModel::ColumnIdentifierRole);
    }
    return model;
}

// A table with columns of 80 pixels each, the width the tests expect wherever nothing was dragged
// or restored. The model is declared before the view, so the view is destroyed first and never
// refers to a deleted model.
struct Table {
    explicit Table(const QStringList &identifiers) : model(modelWithColumns(identifiers))
    {
        view.setModel(model.get());
        // A stretched last column would take up the spare width, and its size would no longer be
        // the 80 set below.
        view.horizontalHeader()->setStretchLastSection(false);
        for (int column = 0; column < model->columnCount(); ++column)
            view.horizontalHeader()->resizeSection(column, 80);
        // Wide enough for four columns, 320 pixels at first, so the points where the drags start
        // and end lie inside the header.
        view.resize(700, 200);
    }
    QHeaderView *header() { return view.horizontalHeader(); }
    // For an identifier the table lacks, logical() gives -1 and Qt reports a size of 0, so a
    // misspelt name fails the comparison instead of crashing.
    int width(const char *identifier) { return header()->sectionSize(logical(identifier)); }
    int logical(const char *identifier)
    {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal, ArrayTableModel::ColumnIdentifierRole).toString() ==
                QString::fromUtf8(identifier))
                return column;
        }
        return -1;
    }
    // The identifiers from left to right, as the user sees them.
    QStringList shownOrder()
    {
        QStringList order;
        // Dragging a column changes its visual place but not its number in the model, so each
        // place is turned into a logical index before the model is asked.
        for (int visual = 0; visual < header()->count(); ++visual)
            order.append(model
                             ->headerData(header()->logicalIndex(visual), Qt::Horizontal,
                                          ArrayTableModel::ColumnIdentifierRole)
                             .toString());
        return order;
    }

    std::unique_ptr<QStandardItemModel> model;
    QTableView view;
};

// A header is a scroll area, and its viewport receives the mouse events. Both points are in
// viewport coordinates, as rightEdge() and middle() return them.
void dragOnHeader(QHeaderView *header, QPoint from, QPoint to)
{
    WidgetTest::dragWithLeftButton(header->viewport(), from, to);
}

// The right edge of a column, where the user grabs it to change its width.
QPoint rightEdge(QHeaderView *header, int logical)
{
    // The -1 keeps the point on the column's own last pixel: with widths of 80, column 1 spans 80
    // to 159 and the grip is at 159.
    return {header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1,
            header->height() / 2};
}

// A point far enough from both edges that a drag moves the column instead of resizing it. With "b"
// widened to 120, column 3 starts at 280 and its middle is 320.
QPoint middle(QHeaderView *header, int logical)
{
    return {header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
            header->height() / 2};
}

class TableColumnAutosaveTest : public ::testing::Test {
protected:
    // Cleared before as well as after, since a run that was broken off can leave its entry behind
    // and the next table would start with it.
    void SetUp() override { UserDefaults::standard().removeValue(autosaveName); }
    void TearDown() override { UserDefaults::standard().removeValue(autosaveName); }
};

TEST_F(TableColumnAutosaveTest, WidthsAndOrderTheUserChoseComeBackInTheNextTable)
{
    {
        Table table({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
        new TableColumnAutosave(table.header(), autosaveName);
        // The mouse drags below need a header that is laid out and on screen.
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&table.view));
        EXPECT_FALSE(UserDefaults::standard().hasValue(autosaveName)) << "nothing saved before the user acts";

        // Dragging the edge 40 pixels to the right takes "b" from 80 to 120.
        dragOnHeader(table.header(), rightEdge(table.header(), 1),
                     rightEdge(table.header(), 1) + QPoint(40, 0));
        EXPECT_EQ(table.width("b"), 120);
        ASSERT_TRUE(UserDefaults::standard().hasValue(autosaveName)) << "a width dragged is saved";

        // "d" dragged to the far left.
        dragOnHeader(table.header(), middle(table.header(), 3), QPoint(2, table.header()->height() / 2));
        // The drop point lies in the left half of "a", so "d" lands before it and the others move
        // up by one.
        EXPECT_EQ(table.shownOrder(), (QStringList{u"d"_s, u"a"_s, u"b"_s, u"c"_s}));
    }
    // The first table is gone by now, so whatever the next one restores can come from the defaults
    // alone.
    const QVariantList saved = UserDefaults::standard().array(autosaveName);
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved.first().toMap().value(u"identifier"_s).toString(), u"d"_s);

    // The next table has the same columns in another model order, one more and one fewer: the
    // known ones take their saved order and widths in the places they hold, the new one stays.
    Table next({u"b"_s, u"new"_s, u"d"_s, u"a"_s});
    auto *autosave = new TableColumnAutosave(next.header(), autosaveName);
    EXPECT_EQ(autosave->autosaveName(), autosaveName);
    // The model order is b, new, d, a. "new" has no entry and holds the second place. The other
    // three places are filled in saved order with d, a and b, and "c" is passed over because this
    // table has no such column.
    EXPECT_EQ(next.shownOrder(), (QStringList{u"d"_s, u"new"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(next.width("b"), 120);
    EXPECT_EQ(next.width("new"), 80);
    EXPECT_EQ(next.width("a"), 80);

    // A later user change keeps the entry of the column that is not shown ("c").
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&next.view));
    dragOnHeader(next.header(), rightEdge(next.header(), next.logical("a")),
                 rightEdge(next.header(), next.logical("a")) + QPoint(30, 0));
    QStringList identifiers;
    for (const QVariant &entry : UserDefaults::standard().array(autosaveName))
        identifiers.append(entry.toMap().value(u"identifier"_s).toString());
    // The four shown columns are written from left to right, and the kept entry for "c" follows at
    // the end.
    EXPECT_EQ(identifiers, (QStringList{u"d"_s, u"new"_s, u"a"_s, u"b"_s, u"c"_s}));
}

TEST_F(TableColumnAutosaveTest, TheOwnersOwnResizesAreNotSavedAndARebuildRestoresAgain)
{
    Table table({u"a"_s, u"b"_s});
    auto *autosave = new TableColumnAutosave(table.header(), autosaveName);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&table.view));
    dragOnHeader(table.header(), rightEdge(table.header(), 0), rightEdge(table.header(), 0) + QPoint(50, 0));
    ASSERT_EQ(table.width("a"), 130);

    // The owner rebuilds its columns and sets its default widths, then asks for the saved ones.
    table.model->setColumnCount(0);
    // Going through zero columns discards the header's sections with their widths, and the two new
    // columns have no identifiers until the loop below sets them. Restoring matches by identifier,
    // so that has to happen first.
    table.model->setColumnCount(2);
    for (const auto &[column, identifier] : {std::pair{0, "a"}, std::pair{1, "b"}})
        table.model->setHeaderData(column, Qt::Horizontal, QString::fromUtf8(identifier),
                                   ArrayTableModel::ColumnIdentifierRole);
    // The header signals this resize just as it does a dragged one. Saving on the signal alone
    // would replace the user's 130 with 60.
    table.header()->resizeSection(0, 60);
    table.header()->resizeSection(1, 60);
    EXPECT_EQ(UserDefaults::standard().array(autosaveName).first().toMap().value(u"width"_s).toInt(), 130)
        << "a width the program set is not the user's";
    // Brings "a" back from 60 to 130. "b" was never dragged, but its 80 was stored along with the
    // drag of "a", so it does not stay at 60.
    autosave->restore();
    EXPECT_EQ(table.width("a"), 130);
    EXPECT_EQ(table.width("b"), 80)
        << "every column comes back at the width it had when the user last changed one";
}

TEST_F(TableColumnAutosaveTest, FixedColumnsKeepTheirWidthAndDamagedEntriesAreIgnored)
{
    struct Case {
        const char *what;
        QVariant stored;
        int expectedWidthOfB;
    };
    // A sound entry placed after a broken one in the second case: its width of 150 must still
    // arrive, so one bad entry does not discard the rest of the list.
    const QVariantMap wideB{{u"identifier"_s, u"b"_s}, {u"width"_s, 150}};
    const Case cases[] = {
        {"not a list", u"b=150"_s, 80},
        {"an entry that is no map", QVariantList{u"b"_s, wideB}, 150},
        {"no identifier", QVariantList{QVariantMap{{u"width"_s, 150}}}, 80},
        {"a width of no number",
         QVariantList{QVariantMap{{u"identifier"_s, u"b"_s}, {u"width"_s, u"wide"_s}}}, 80},
        {"a width of zero", QVariantList{QVariantMap{{u"identifier"_s, u"b"_s}, {u"width"_s, 0}}}, 80},
        {"a negative width", QVariantList{QVariantMap{{u"identifier"_s, u"b"_s}, {u"width"_s, -20}}}, 80},
        {"an unknown column only", QVariantList{QVariantMap{{u"identifier"_s, u"zz"_s}, {u"width"_s, 99}}},
         80},
    };
    for (const Case &c : cases) {
        // Stored before the table is made, because the value is read when the autosave is
        // attached. These tables are never shown, so restoring does not depend on that.
        UserDefaults::standard().setValue(autosaveName, c.stored);
        Table table({u"a"_s, u"b"_s});
        new TableColumnAutosave(table.header(), autosaveName);
        EXPECT_EQ(table.width("b"), c.expectedWidthOfB) << c.what;
        EXPECT_EQ(table.shownOrder(), (QStringList{u"a"_s, u"b"_s})) << c.what;
    }

    UserDefaults::standard().setValue(
        autosaveName, QVariantList{QVariantMap{{u"identifier"_s, u"b"_s}, {u"width"_s, 150}},
                                   QVariantMap{{u"identifier"_s, u"a"_s}, {u"width"_s, 150}}});
    Table table({u"a"_s, u"b"_s});
    // The mode must be set before the autosave is attached, or the column would still count as
    // resizable and take the stored 150.
    table.header()->setSectionResizeMode(0, QHeaderView::Fixed);
    table.header()->resizeSection(0, 22);
    const int fixedWidth = table.width("a");
    // If the fixed width happened to equal the stored one, the check further down would prove
    // nothing.
    ASSERT_NE(fixedWidth, 150);
    new TableColumnAutosave(table.header(), autosaveName);
    EXPECT_EQ(table.width("a"), fixedWidth) << "a fixed column keeps its width";
    EXPECT_EQ(table.width("b"), 150);
    EXPECT_EQ(table.shownOrder(), (QStringList{u"b"_s, u"a"_s})) << "but takes its saved place";
}

} // namespace
