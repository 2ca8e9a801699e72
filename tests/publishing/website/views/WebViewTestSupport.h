#pragma once
// What the tests that read the written site in a web view share: running a script on the page
// and loading a file, each waiting (up to a bound) for the view's answer.

#include "tests/support/WidgetTestHelpers.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

namespace WebViewTest {

// The script's value on the page; invalid when no answer came.
inline QVariant evaluate(QWebEngineView *view, const QString &script)
{
    std::optional<QVariant> answer;
    view->page()->runJavaScript(script, [&answer](const QVariant &value) { answer = value; });
    if (!WidgetTest::waitUntil([&answer] { return answer.has_value(); }, 20000))
        return {};
    return *answer;
}

// Loads the file; true when the load finished and succeeded.
inline bool load(QWebEngineView *view, const QUrl &url)
{
    bool finished = false, ok = false;
    const auto connection = QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool success) {
        finished = true;
        ok = success;
    });
    view->load(url);
    const bool came = WidgetTest::waitUntil([&finished] { return finished; }, 30000);
    QObject::disconnect(connection);
    return came && ok;
}

inline bool load(QWebEngineView *view, const QString &path)
{
    return load(view, QUrl::fromLocalFile(path));
}

// Waits until every picture of the page has come and two grabs in a row agree and differ from
// `before`: the page is drawn whole, not half loaded.
inline bool settledSince(QWebEngineView *view, const QImage &before)
{
    QImage last;
    return WidgetTest::waitUntil(
        [&] {
            if (!evaluate(view, QStringLiteral("Array.prototype.every.call(document.images,"
                                               "function(i){return i.complete;})"))
                     .toBool())
                return false;
            const QImage now = view->grab().toImage();
            const bool settled = now == last && now != before;
            last = now;
            return settled;
        },
        20000);
}

} // namespace WebViewTest
