/*
 * Checks that a compact, constant description of a list column turns into the column the table
 * model uses. Each case pairs a description with the expected values, and one loop compares them
 * field by field. Separate tests cover a header image kept at its own size and the conversion of a
 * whole table, where the order must be kept. A description leaves out what is at its default, so
 * the cases also fix those defaults.
 */
#include "app/ui/ColumnDescription.h"

#include "platform/images/Images.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the table test: spec is the input, name labels a failure, and the remaining fields
// are what the resulting column must hold.
struct ColumnCase {
    const char *name;
    ColumnDescription spec;
    QString sortKeyPath;
    QString title;
    QSize headerImageSize; // empty: no header image
    bool editable;
    Qt::Alignment alignment;
    SortDescriptor::Comparison comparison;
};

// These two values are expected wherever a description names no alignment or comparison, so
// changing a default means changing them here.
constexpr Qt::Alignment leftAligned = Qt::AlignLeft | Qt::AlignVCenter;
constexpr auto caseInsensitive = SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare;

// Rows as the lists write them, each with what its column holds.
TEST(ColumnDescription, ARowBecomesTheColumnItDescribes)
{
    // Descriptions without field names give, in order, the identifier, key path, sort key path,
    // header image and title key. An empty sort key path stays empty in the column and is not
    // filled in from the key path.
    const ColumnCase cases[] = {
        {"a titled text column sorted by its own key path",
         {"name", "fullName", "", "", "_PersonListPane_NameColumnTitle"},
         QString(),
         u"Name"_s,
         QSize(),
         false,
         leftAligned,
         caseInsensitive},
        {"a marker under a 16-point header image, sorted by another key path",
         {"gender", "genderIcon", "isFemale", "GenderTableHeader.png"},
         u"isFemale"_s,
         QString(),
         QSize(16, 16),
         false,
         leftAligned,
         caseInsensitive},
        {"a header image of another size",
         {.identifier = "link",
          .keyPath = "hasLink",
          .headerImage = "SmallForwardButton.png",
          .headerImageSize = 12},
         QString(),
         QString(),
         QSize(12, 12),
         false,
         leftAligned,
         caseInsensitive},
        {"an editable column compared as values, right-aligned",
         {.identifier = "certainty",
          .keyPath = "certainty",
          .titleKey = "_SharedSubView_History_AgeColumn",
          .editable = true,
          .alignment = Qt::AlignRight | Qt::AlignVCenter,
          .comparison = SortDescriptor::Comparison::Compare},
         QString(),
         u"Age"_s,
         QSize(),
         true,
         Qt::AlignRight | Qt::AlignVCenter,
         SortDescriptor::Comparison::Compare},
    };
    for (const ColumnCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayTableModel::Column column = c.spec.column();
        EXPECT_EQ(column.identifier, QString::fromLatin1(c.spec.identifier));
        EXPECT_EQ(column.keyPath, QString::fromLatin1(c.spec.keyPath));
        EXPECT_EQ(column.sortKeyPath, c.sortKeyPath);
        EXPECT_EQ(column.title, c.title);
        // A default QSize counts as empty, so the image must be null exactly where no size is
        // given. The size itself is compared only when there is an image.
        EXPECT_EQ(column.headerImage.isNull(), c.headerImageSize.isEmpty());
        if (!c.headerImageSize.isEmpty()) {
            EXPECT_EQ(column.headerImage.size(), c.headerImageSize);
        }
        EXPECT_EQ(column.editable, c.editable);
        EXPECT_EQ(column.alignment, c.alignment);
        EXPECT_EQ(column.comparison, c.comparison);
        // A description sets neither a transformer nor a value function, so the column is left to
        // read its value through the key path.
        EXPECT_TRUE(column.valueTransformerName.isEmpty());
        EXPECT_FALSE(column.value);
    }
}

// A header image at its own size is not scaled to the 16 points of the list headers.
TEST(ColumnDescription, AHeaderImageOfSizeZeroKeepsTheImagesOwnSize)
{
    constexpr ColumnDescription own{.identifier = "close",
                                    .keyPath = "closeIcon",
                                    .headerImage = "FloatingWidgetCloseButton.png",
                                    .headerImageSize = 0};
    const QImage image = own.column().headerImage;
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), Images::imageNamed(u"FloatingWidgetCloseButton.png"_s).size());
    // Makes sure the chosen image is not 16 by 16 itself, in which case the size check above could
    // not tell a kept size from a scaled one.
    EXPECT_NE(image.size(), QSize(16, 16));
}

TEST(ColumnDescription, ATableBecomesItsColumnsInOrder)
{
    // The rows are constants, so the table can be static and passed as a whole; its length is
    // taken from the array.
    static constexpr ColumnDescription table[] = {
        {"label", "labelImage", "label.title", "LabelTableHeader.png"},
        {"title", "title", "", "", "_SourcesListPane_TitleColumnTitle"},
        {"place", "place", "", "", "_SourcesListPane_PlaceColumnTitle"},
    };
    QStringList identifiers;
    for (const ArrayTableModel::Column &column : ColumnDescription::columns(table))
        identifiers.append(column.identifier);
    EXPECT_EQ(identifiers, (QStringList{u"label"_s, u"title"_s, u"place"_s}));
    // An empty span of the same table gives an empty list, so a list without columns needs no
    // special case.
    EXPECT_TRUE(ColumnDescription::columns(std::span(table).first(0)).isEmpty());
}

} // namespace
