// A kept report in the document store: its title, its HTML and its pictures read back after a
// save, in the archive format saved reports keep.

#include "model/SavedReport.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "tests/support/DocumentFixture.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

// Puts a report with one picture into a fresh context, saves it, opens the document a second time
// and compares what comes back. HTML and picture data are two separate attributes, joined by the
// address that addImage returned: it stands in the img tag and later finds the picture in the
// rebuilt provider.
class SavedReportStorageTest : public DocumentFixture {};

TEST_F(SavedReportStorageTest, TheReportAndItsPicturesSurviveASave)
{
    Result<ManagedObject *> inserted = context().insertNewObject(u"SavedReport"_s);
    ASSERT_TRUE(inserted);
    auto *report = dynamic_cast<SavedReport *>(*inserted);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->date().isValid()) << "dated when inserted";
    ReportViewDataProvider store;
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(Qt::cyan);
    const QString address = store.addImage(picture);
    // The umlaut makes the text non-ASCII, so a wrong encoding on the way to the store would show.
    const QString html = u"<html><body><img src=\""_s + address + u"\"><p>Täxt</p></body></html>"_s;
    report->setTitle(u"Kept"_s);
    report->setHTMLString(html);
    // Taken after addImage, since the bytes have to contain the picture.
    report->setDataProviderData(store.providerAsData());
    ASSERT_TRUE(context().save());

    std::unique_ptr<ObjectContext> reopened = openDocument(u"Document.arbsql"_s);
    ASSERT_NE(reopened, nullptr);
    Result<QList<ManagedObject *>> fetched = reopened->executeFetchRequest(FetchRequest(u"SavedReport"_s));
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->size(), 1);
    auto *read = dynamic_cast<SavedReport *>(fetched->front());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->title(), u"Kept"_s);
    EXPECT_EQ(read->htmlString(), html);
    const std::shared_ptr<ReportViewDataProvider> pictures =
        ReportViewDataProvider::providerFromData(read->dataProviderData());
    ASSERT_NE(pictures, nullptr);
    // Were the picture missing, the null image would give an invalid colour, which is not equal to
    // cyan.
    EXPECT_EQ(QImage::fromData(pictures->dataForName(address)).pixelColor(2, 2), QColor(Qt::cyan));
}

} // namespace
