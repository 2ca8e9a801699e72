#include "app/main/Registration.h"

#include "app/shell/MyDocument.h"
#include "app/shell/ShellRegistry.h"
#include "app/ui/BaseSheet.h"
#include "auxiliary/VXAutoUpdate.h"
#include "charts/views/ChartsViews.h"
#include "drawing/objects/Drawplane.h"
#include "editing/EditingPanes.h"
#include "editing/duplicates/DuplicateSearch.h"
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "editing/maintenance/FindMissingCoordinatesForPlacesSheet.h"
#include "editing/persons/PersonListPane.h"
#include "editing/subviews/EditLabelsSheet.h"
#include "gl/engine/views/GlViews.h"
#include "gl/exploration/views/ExplorationViews.h"
#include "gl/globe/views/GlobeViews.h"
#include "gl/tree/views/VirtualTreeViews.h"
#include "handheld/views/HandheldViews.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/reports/views/ReportsViews.h"
#include "publishing/website/views/WebSiteViews.h"

#include <QCoreApplication>

namespace Registration {
namespace {

void registerEditing()
{
    // The sidebar's items and the editors open their panes by class name.
    EditingPanes::registerPanes();
    PersonListPane::setDuplicateSearchHandler(
        [](QWidget *window, ObjectContext &context, const QList<Person *> &persons) {
            FoundSimilarPersonsMergeSheet::openForPersons(window, context, persons);
        });
    // The open sheets keep themselves alive until they close.
    ShellRegistry::setEditLabelsSheet([](ObjectContext &context, QWidget *window) {
        EditLabelsSheet::openEditLabelsSheet(&context, window);
    });
    ShellRegistry::setFindMissingCoordinatesSheet([](ObjectContext &context, QWidget *window) {
        BaseSheet::create<FindMissingCoordinatesForPlacesSheet>(&context)->openAsSheetModalForWindow(window);
    });
    ShellRegistry::setGedcomMergeSheet([](ObjectContext &context, QWidget *window,
                                          const QList<Person *> &imported, const QList<Person *> &earlier) {
        auto search = std::make_unique<DuplicateSearch>(context);
        search->setDropPracticallyEmptyMatches(true);
        search->setFuzziness(0.1f);
        search->setPersonsArrayToSearchForDuplicates(imported);
        search->setPersonsToMatchAgainst(earlier);
        auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), window);
        return ShellRegistry::MergeSheet{sheet, [sheet] { sheet->open(); }};
    });
}

void registerHandheld()
{
    // The device pane reads the document through these; every pane document here is a MyDocument.
    HandheldViews::registerPanes({[](PaneDocument *document) {
                                      auto *myDocument = dynamic_cast<MyDocument *>(document);
                                      return myDocument ? myDocument->fileURL() : QString();
                                  },
                                  [](PaneDocument *document) {
                                      auto *myDocument = dynamic_cast<MyDocument *>(document);
                                      return myDocument && myDocument->isDocumentEdited();
                                  },
                                  [](PaneDocument *document, const QObject *sender) {
                                      auto *myDocument = dynamic_cast<MyDocument *>(document);
                                      return myDocument && myDocument->saveDocument(sender);
                                  }});
}

} // namespace

void prepareApplication()
{
    // One OpenGL context group for the whole program: the web views and the OpenGL views draw
    // through Qt Quick and QOpenGLWidget in one process. Qt reads this when the application starts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerGlViews();
    // URL schemes of the program's own web pages go here (QWebEngineUrlScheme::registerScheme):
    // Qt WebEngine accepts them only before the application object exists.
    ReportsViews::prepareApplication();
}

void registerSubsystems()
{
    registerEditing();
    registerHandheld();
    ReportsViews::registerReports();
    ShellRegistry::setReportEditorFactory(&ReportsViews::newReportEditor);
    ChartsViews::registerSubsystem();
    WebSiteViews::registerPanes();
    VirtualTreeViews::registerPanes();
    GlobeViews::registerPanes();
    ExplorationViews::registerPanes();
    ShellRegistry::setChartEditorFactory(
        [](PaneDocument &document, std::unique_ptr<Drawplane> layer, SavedChart *savedChart) {
            ChartEditorWindowController::DocumentActions actions;
            if (auto *shellDocument = dynamic_cast<MyDocument *>(&document)) {
                actions.runPageLayout = [shellDocument](QWidget *sender) {
                    shellDocument->runPageLayout(sender);
                };
                actions.printDocument = [shellDocument](QWidget *sender) {
                    shellDocument->printDocument(sender);
                };
            }
            return ChartsViews::newChartEditor(document, std::move(layer), savedChart, std::move(actions));
        });
}

void setServiceAddresses()
{
    // Over TLS: place names typed by the user travel to the web service. The product page is what
    // the footer of a published web site links to.
    UserDefaults::standard().registerDefaults(
        {{VXAutoUpdate::serviceURLKey(), QStringLiteral("https://update.arborly.org/v1")},
         {QStringLiteral("WebServiceBaseURL"), QStringLiteral("https://www.arborly.org")},
         {QStringLiteral("ProductPageURL"), QStringLiteral("https://www.arborly.org")}});
}

} // namespace Registration
