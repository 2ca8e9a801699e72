#pragma once
// Running script in a report view's page (in the program's own script world: the page's own
// scripts are off) and waiting for the answer.

#include "tests/support/WidgetTestHelpers.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <optional>

namespace ReportTest {

// The script's value; an invalid one when no answer came.
inline QVariant evaluate(QWebEngineView *view, const QString &script,
                         quint32 world = QWebEngineScript::ApplicationWorld)
{
    std::optional<QVariant> answer;
    view->page()->runJavaScript(script, world, [&answer](const QVariant &value) { answer = value; });
    if (!WidgetTest::waitUntil([&answer] { return answer.has_value(); }, 20000))
        return {};
    return *answer;
}

} // namespace ReportTest
