/*
 * Checks how the importer reads labels with their colours, and the dates and times of change and
 * creation stamps. Some tests import whole texts and look at the resulting objects. The others
 * import an empty frame of HEAD and TRLR just to get an importer and a document, then hand single
 * parsed lines to its methods. Those lines come from the fixture's line(), which keeps their trees
 * alive until the test ends.
 */
#include "GedcomReaderFixture.h"

#include "gedcom/reader/GedcomImporter.h"

#include "model/ContextOperations.h"
#include "model/Label.h"
#include "model/Source.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LabelsAndChangeDates : public GedcomReaderFixture {
protected:
    // The first line of the text, as parsed; the tree lives as long as the test.
    const GedcomImporterLine &line(const QString &text)
    {
        // Kept in the fixture because the returned reference points into the tree. Later calls may
        // make the vector grow, but that moves only the owning pointers, so earlier references
        // stay good.
        m_trees.push_back(GedcomImporterLine::buildTree(text, m_tags));
        EXPECT_FALSE(m_trees.back()->sublines().empty());
        return *m_trees.back()->sublines()[0];
    }

    // Declared before the trees, so it is destroyed after the trees that were built with it.
    GedcomTagInterner m_tags;
    std::vector<std::unique_ptr<GedcomImporterLine>> m_trees;
};

// Returns void because the fatal assertion inside needs that; when it fails, only this helper is
// left and the calling test goes on.
void expectColor(const QColor &color, float red, float green, float blue)
{
    ASSERT_TRUE(color.isValid());
    EXPECT_NEAR(color.redF(), red, 0.01);
    EXPECT_NEAR(color.greenF(), green, 0.01);
    EXPECT_NEAR(color.blueF(), blue, 0.01);
    EXPECT_NEAR(color.alphaF(), 1.0, 0.001);
}

TEST_F(LabelsAndChangeDates, LabelRecordsAndTheirPointers)
{
    const auto importer =
        importBytes("0 HEAD\n0 @L1@ LABL\n1 TITL Important\n1 COLR 1.00;0.50;0.00\n1 XYZ x\n"
                    "1 CHAN\n2 DATE 3 MAR 2007\n0 @L2@ LABL\n1 COLR 2;-1;.25abc\n"
                    "0 @S1@ SOUR\n1 LABL @L1@\n0 @S2@ SOUR\n1 LABL @L9@\n0 TRLR\n");
    ASSERT_EQ(importer->labelMapping().size(), 2);
    auto *important = dynamic_cast<Label *>(importer->labelMapping().value(u"@L1@"_s));
    auto *clamped = dynamic_cast<Label *>(importer->labelMapping().value(u"@L2@"_s));
    ASSERT_TRUE(important && clamped);
    EXPECT_EQ(important->title(), u"Important");
    // The parts of COLR are red, green and blue in that order, and the colour is always opaque.
    expectColor(important->color(), 1.0f, 0.5f, 0.0f);
    // Values outside 0 to 1 are held to the range; a part's leading number counts.
    expectColor(clamped->color(), 1.0f, 0.0f, 0.25f);
    // Labels have no dates: their other lines are reported.
    QStringList dropped;
    for (const GedcomDroppedLine &line : importer->droppedLines())
        dropped.append(line.text());
    // CHAN is listed once for its whole branch: the DATE line below it gets no entry of its own.
    EXPECT_EQ(dropped, (QStringList{u"XYZ x"_s, u"CHAN"_s}));

    auto *labelled = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S1@"_s));
    auto *unknown = dynamic_cast<Source *>(importer->sourceMapping().value(u"@S2@"_s));
    ASSERT_TRUE(labelled && unknown);
    EXPECT_EQ(labelled->label(), important);
    // The pointer to @L9@, which no record defines, leaves the source without a label, and the
    // direct lookup gives null too.
    EXPECT_EQ(unknown->label(), nullptr);
    EXPECT_EQ(importer->findLabelWithLine(line(u"0 LABL @L9@"_s)), nullptr);
}

TEST_F(LabelsAndChangeDates, AColourThatIsNotThreeNumbersKeepsTheLabelsColour)
{
    const auto importer = importBytes("0 HEAD\n0 TRLR\n");
    Label *label = ContextOperations::createNewLabel(context());
    ASSERT_NE(label, nullptr);
    const QColor original = label->color();
    const QString title = label->title();
    ASSERT_TRUE(original.isValid());
    // Two parts, four parts and no value each leave the colour alone, and an empty TITL leaves the
    // title.
    importer->importContentInLabel(label,
                                   line(u"0 @L1@ LABL\n1 COLR 1;0.5\n1 COLR 1;0;0;1\n1 COLR\n1 TITL"_s));
    EXPECT_EQ(label->color(), original);
    EXPECT_EQ(label->title(), title);
    // What counts is that there are three parts: "x" has no leading number and is read as 0, so
    // the colour becomes 0, 0.5, 1 instead of being refused.
    importer->importContentInLabel(label, line(u"0 @L1@ LABL\n1 COLR x;0.5;1"_s));
    expectColor(label->color(), 0.0f, 0.5f, 1.0f);
}

TEST_F(LabelsAndChangeDates, DatesWithTimes)
{
    const auto importer = importBytes("0 HEAD\n0 TRLR\n");
    struct Case {
        const char16_t *lines;
        QDateTime expected; // invalid: no date
    };
    // Without a readable TIME a date stands at noon, and "1430" without colons is not readable.
    // Several TIME lines add up as distances from noon: 13:00 is +1:00 and 13:15:07 is +1:15:07,
    // which gives 14:15:07. In the same way 10:01 (-1:59) and 12:01 (+0:01) give 10:02. A fourth
    // part such as ":99" is ignored.
    const QDate march(2007, 3, 3);
    // The order of the cases matters: all go through the same importer, so anything wrongly
    // carried over from the stamp before would show in the next one.
    for (const Case &c : {
             Case{u"0 DATE 3 MAR 2007", QDateTime(march, QTime(12, 0))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 00:00:00", QDateTime(march, QTime(0, 0))},
             Case{u"0 DATE 12 JAN 2008\n1 TIME 14:30:05", QDateTime(QDate(2008, 1, 12), QTime(14, 30, 5))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 14:30", QDateTime(march, QTime(14, 30))},
             // The same time on another day, and the same stamp again.
             Case{u"0 DATE 4 MAR 2007\n1 TIME 14:30", QDateTime(QDate(2007, 3, 4), QTime(14, 30))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 14:30", QDateTime(march, QTime(14, 30))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 1430", QDateTime(march, QTime(12, 0))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 13:00\n1 TIME 13:15:07:99", QDateTime(march, QTime(14, 15, 7))},
             Case{u"0 DATE 3 MAR 2007\n1 NOTE 1:00", QDateTime(march, QTime(12, 0))},
             // On the wall clock also across the night of a daylight-saving switch (TZ=Europe/Berlin).
             Case{u"0 DATE 29 MAR 2009\n1 TIME 00:30:00", QDateTime(QDate(2009, 3, 29), QTime(0, 30))},
             Case{u"0 DATE 29 MAR 2009\n1 TIME 23:59:59", QDateTime(QDate(2009, 3, 29), QTime(23, 59, 59))},
             Case{u"0 DATE no date at all\n1 TIME 10:00", QDateTime()},
             // Stamps that follow one another alike but for one text.
             Case{u"0 DATE no date at all\n1 TIME 10:00", QDateTime()},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 10:00", QDateTime(march, QTime(10, 0))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 10:00", QDateTime(march, QTime(10, 0))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 10:01", QDateTime(march, QTime(10, 1))},
             Case{u"0 DATE 3 MAR 2007", QDateTime(march, QTime(12, 0))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 10:01\n1 TIME 12:01", QDateTime(march, QTime(10, 2))},
             Case{u"0 DATE 3 MAR 2007\n1 TIME 10:01", QDateTime(march, QTime(10, 1))},
             Case{u"0 DATE 2 MAR 2007\n1 TIME 10:01", QDateTime(QDate(2007, 3, 2), QTime(10, 1))},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.lines).toStdString());
        const std::optional<QDateTime> date = importer->importDateFromLine(line(QString::fromUtf16(c.lines)));
        // An unreadable date gives no value at all, even when a good TIME line stands below it.
        if (c.expected.isValid()) {
            ASSERT_TRUE(date.has_value());
            EXPECT_EQ(*date, c.expected) << qPrintable(date->toString(Qt::ISODate));
        } else {
            EXPECT_FALSE(date.has_value());
        }
    }
}

TEST_F(LabelsAndChangeDates, ChangeAndCreationDatesTakeTheFirstReadableDate)
{
    const auto importer = importBytes("0 HEAD\n0 TRLR\n");
    auto *source = dynamic_cast<Source *>(ContextOperations::createNewSource(context()));
    ASSERT_NE(source, nullptr);
    // Clears both dates first, so that any date found later can only come from the calls below.
    source->setChangeAndCreationDateToNull();

    // "sometime" is skipped, 1 JAN is taken and 2 JAN is no longer looked at. CREA sets the
    // creation date only.
    importer->importChangeDateForObject(
        source, line(u"0 CREA\n1 DATE sometime\n1 DATE 1 JAN 2001\n1 DATE 2 JAN 2001"_s));
    EXPECT_EQ(source->creationDate(), QDateTime(QDate(2001, 1, 1), QTime(12, 0)));
    EXPECT_FALSE(source->changeDate().isValid());

    importer->importChangeDateForObject(source, line(u"0 CHAN\n1 DATE 3 MAR 2007\n2 TIME 18:00"_s));
    EXPECT_EQ(source->changeDate(), QDateTime(QDate(2007, 3, 3), QTime(18, 0)));

    // No readable date, and a line of another tag, change nothing.
    importer->importChangeDateForObject(source, line(u"0 CHAN\n1 DATE never\n1 NOTE 1 JAN 1999"_s));
    // The line's own tag decides: this one is DATE, neither CHAN nor CREA, so the readable date
    // below it is not used.
    importer->importChangeDateForObject(source, line(u"0 DATE 1 JAN 1999\n1 DATE 1 JAN 1999"_s));
    // A null object has to be accepted; the call does nothing.
    importer->importChangeDateForObject(nullptr, line(u"0 CHAN\n1 DATE 1 JAN 1999"_s));
    EXPECT_EQ(source->changeDate(), QDateTime(QDate(2007, 3, 3), QTime(18, 0)));
    EXPECT_EQ(source->creationDate(), QDateTime(QDate(2001, 1, 1), QTime(12, 0)));
}

} // namespace
