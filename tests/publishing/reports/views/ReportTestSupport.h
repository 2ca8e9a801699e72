#pragma once
// Running script in a report view's page (in the program's own script world: the page's own
// scripts are off) and waiting for the answer.

#include "tests/support/WidgetTestHelpers.h"

#include <QImage>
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

// Whether the view has drawn its page: some dark pixel (text) in it. The engine hands its frames
// over later than the load and the layout, so a screenshot waits for this.
inline bool waitUntilDrawn(QWebEngineView *view)
{
    return WidgetTest::waitUntil(
        [view] {
            const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    if (qGray(image.pixel(x, y)) < 100)
                        return true;
            return false;
        },
        20000);
}

} // namespace ReportTest
