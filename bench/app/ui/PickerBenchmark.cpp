// The pickers over a document of N persons (ARBORLY_BENCH_N, default 100,000): how long the person
// picker takes to narrow its list for one more typed character (goal: under 30 ms), and the object
// picker over every object of the document, about five per person (goal: under 80 ms).

#include "app/ui/ObjectSelectionWidget.h"
#include "app/ui/PersonSelectionWidget.h"
#include "model/ModelClasses.h"
#include "model/Person.h"
#include "platform/controllers/ArrayController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

struct LargeDocument {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;
    QString firstName; // of some person, typed into the pickers
    QString lastName;

    LargeDocument()
    {
        registerModelClasses();
        const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!model)
            bench::fail(model.error());
        context = std::make_unique<ObjectContext>(*model);
        if (const Result<void> opened = context->openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            bench::fail(opened.error());
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {bench::personCount(), 1});
        if (!tree || tree->persons.isEmpty())
            bench::fail(tree ? QStringLiteral("no persons") : tree.error());
        Person *someone = tree->persons.at(tree->persons.size() / 2);
        firstName = someone->firstName();
        lastName = someone->lastName();
        if (firstName.size() < 3 || lastName.size() < 3)
            bench::fail(QStringLiteral("the tree's names are too short to type"));
        if (const Result<void> saved = context->save(); !saved)
            bench::fail(saved.error());
        context->processPendingChanges();
    }
};

LargeDocument &largeDocument()
{
    static LargeDocument document;
    return document;
}

// Types the text one character at a time; each step is one measured iteration.
template <typename Widget>
void typeCharacterByCharacter(benchmark::State &state, Widget &widget, const QString &text)
{
    widget.showAtPoint(QPoint(10, 10));
    QLineEdit *field = widget.searchField();
    // Once through first: the folded search texts are made at the first search and kept.
    field->setText(text);
    field->clear();
    QCoreApplication::processEvents();
    int typed = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (typed == text.size()) {
            field->clear();
            typed = 0;
        }
        state.ResumeTiming();
        field->setText(text.left(++typed));
        QCoreApplication::processEvents();
        shown = widget.arrayController()->count();
    }
    state.counters["rows"] = double(shown);
    widget.cancel();
}

void BM_PersonPickerNarrowsPerCharacter(benchmark::State &state)
{
    LargeDocument &document = largeDocument();
    PersonSelectionWidget picker(document.context.get());
    typeCharacterByCharacter(state, picker, document.firstName.left(4) + u' ' + document.lastName.left(4));
    state.counters["persons"] = bench::personCount();
}
BENCHMARK(BM_PersonPickerNarrowsPerCharacter)->Unit(benchmark::kMillisecond);

void BM_ObjectPickerNarrowsPerCharacter(benchmark::State &state)
{
    LargeDocument &document = largeDocument();
    ObjectSelectionWidget picker(document.context.get());
    picker.showAtPoint(QPoint(10, 10));
    state.counters["objects"] = double(picker.arrayController()->content().size());
    picker.cancel();
    typeCharacterByCharacter(state, picker, document.lastName.left(5));
}
BENCHMARK(BM_ObjectPickerNarrowsPerCharacter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UserDefaults::standard().setValue(QStringLiteral("animateFloatingWidgets"), 0);
    return bench::runBenchmarks(argc, argv);
}
