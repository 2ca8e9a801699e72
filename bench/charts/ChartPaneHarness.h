#pragma once
// A chart pane opened by name in a path container of its own, shown at 1200 × 800, as the chart
// benchmarks time it. The object, when given, goes under the key into the pane's attributes.
// PaneType is the class the pane is used through.

#include "app/panes/PathPaneContainerController.h"
#include "charts/views/BaseChartFunctionPaneController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/store/KeyValueCoding.h"

#include <QWidget>

#include "bench/BenchPaneDocument.h"
#include "bench/BenchSupport.h"
#include "bench/SavedTree.h"

template <typename PaneType> struct PaneHarness {
    bench::BenchPaneDocument document;
    PathPaneContainerController container{&document};
    QWidget *view = container.view();
    PaneType *pane = nullptr;

    PaneHarness(ObjectContext &context, const QString &paneName, const QString &key, ManagedObject *object)
        : document(&context)
    {
        auto description = FunctionPaneDescription::create(paneName, &context);
        if (object)
            description->localFunctionPaneAttributes().insert(key, KeyValueCoding::toVariant(object));
        view->resize(1200, 800);
        view->show();
        container.appendFunctionPaneWithFunctionPaneDescription(description);
        pane = dynamic_cast<PaneType *>(container.currentPaneController());
        if (!pane)
            bench::fail(QStringLiteral("no chart pane"));
    }
};

// The panes drawn on the chart layer.
using ChartPaneHarness = PaneHarness<BaseChartFunctionPaneController>;
