// One edit of the date-format list re-dating every event of an open document of N persons
// (ARBORLY_BENCH_N, default 100,000; goal: under 2 s), leaving the history pane after a change
// (the file written and the store rebuilt from the shipped reference files; goal: under 1 s), and
// 5,000 vCards listed in the address-book import (goal: under 300 ms).

#include "app/preferences/PreferencePaneHistory.h"
#include "app/shell/AdressBookImportDialog.h"
#include "app/shell/MyDocument.h"
#include "model/DateParser.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "testsupport/treegen/TreeGenerator.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A document of the generated tree, kept open for the run.
MyDocument &openDocument()
{
    static QTemporaryDir folder;
    static std::unique_ptr<MyDocument> document = [] {
        auto made = std::make_unique<MyDocument>(nullptr);
        const QString file = folder.filePath(QStringLiteral("Tree.arbsql"));
        if (const Result<void> read = made->readFromURL(file); !read)
            bench::fail(read.error());
        const Result<TreeGenerator::Tree> tree =
            TreeGenerator::generate(*made->managedObjectContext(), {bench::personCount(), 1});
        if (!tree)
            bench::fail(tree.error());
        if (const Result<void> written = made->writeToURL(file); !written)
            bench::fail(written.error());
        return made;
    }();
    return *document;
}

// An edit that changes how dates are read (a format moves to the top), then the document's
// re-dating once the burst ends.
void BM_DateFormatEditReDatesEveryEvent(benchmark::State &state)
{
    MyDocument &document = openDocument();
    DateParser::setStandardDateFormats();
    const QVariantList standard = DateParser::standardDateFormats();
    QVariantList swapped = standard;
    swapped.move(3, 0); // "MM/dd/yyyy" first
    const Result<qint64> events =
        document.managedObjectContext()->countForFetchRequest(FetchRequest(u"Event"_qs));
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        UserDefaults::standard().setValue(DateParser::dateFormatsKey(), toggle ? swapped : standard);
        if (!document.hasPendingDateCacheUpdate())
            bench::fail(QStringLiteral("The edit scheduled no re-dating"));
        document.updatePendingDateCache();
    }
    state.counters["events"] = double(events ? *events : 0);
}
BENCHMARK(BM_DateFormatEditReDatesEveryEvent)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LeavingTheHistoryPaneAfterAChange(benchmark::State &state)
{
    QTemporaryDir folder;
    HistoryDatabase::initializeHistoryDatabase({folder.path(), std::nullopt});
    if (!HistoryDatabase::sharedHistoryDatabase())
        bench::fail(QStringLiteral("No history store"));
    PreferencePaneHistory pane;
    pane.update();
    for (auto _ : state) {
        pane.add();
        pane.paneWillBeRemoved();
    }
    if (pane.rebuildCount() != int(state.iterations()))
        bench::fail(QStringLiteral("Not every leave rebuilt the store"));
    state.counters["events"] = double(pane.events().size());
    HistoryDatabase::closeHistoryDatabase();
}
BENCHMARK(BM_LeavingTheHistoryPaneAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListingFiveThousandVCards(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("contacts.vcf"));
    {
        QByteArray data;
        for (int i = 0; i < 5000; ++i) {
            data += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nN:Lastname" +
                    QByteArray::number(i) + ";Given;;;\r\nORG:Company\r\nTEL;TYPE=HOME:+49 30 1234567\r\n" +
                    "ADR;TYPE=HOME:;;Hauptstrasse 1;Berlin;;10115;Germany\r\nBDAY:19" +
                    QByteArray::number(10 + i % 90) + "-0" + QByteArray::number(1 + i % 9) + "-1" +
                    QByteArray::number(i % 9) +
                    "\r\nNOTE:A long note that is folded over several lines of \r\n the file, as"
                    " phones write them.\r\nEND:VCARD\r\n";
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            bench::fail(QStringLiteral("Could not write the cards"));
    }
    ObjectContext &context = *openDocument().managedObjectContext();
    auto dialog = BaseSheet::create<AdressBookImportDialog>(&context);
    for (auto _ : state) {
        dialog->collectPersonsFromAdressBook(path);
        QApplication::processEvents();
    }
    if (dialog->persons().size() != 5000)
        bench::fail(QStringLiteral("Not every card was listed"));
    state.counters["cards"] = 5000;
}
BENCHMARK(BM_ListingFiveThousandVCards)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
