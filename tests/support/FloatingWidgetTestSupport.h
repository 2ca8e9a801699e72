#pragma once
// What the floating-widget tests share: fades off unless a test turns them on, a fresh document, an
// anchor window to attach widgets to, a small widget whose hooks a test sets, and capture of log lines.

#include "app/ui/BaseFloatingWidget.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A content view with one field that can take the keyboard.
class TestFloatingContent final : public QWidget {
public:
    explicit TestFloatingContent(QSize size);
    QLineEdit *field;
};

class TestFloatingWidget final : public BaseFloatingWidget {
    Q_OBJECT
public:
    // A content of the size; an invalid size builds none, so the interface named nib is looked up.
    explicit TestFloatingWidget(QSize contentSize, const QString &nib = QString());

    QString nibName() const override { return m_nib; }
    void nibDidLoad() override { ++nibDidLoadCalls; }
    QString title() const override { return answeredTitle; }
    ContentViewClass floatingWidgetWindowContentViewClass() const override { return look; }
    TestFloatingContent *content() const { return m_content; }

    QString answeredTitle = QStringLiteral("Test widget");
    ContentViewClass look = ContentViewClass::Standard;
    int nibDidLoadCalls = 0;

private:
    QString m_nib;
    TestFloatingContent *m_content = nullptr;
};

// A click as the window system delivers it (through the window, so that an open pop-up sees it as
// a click elsewhere), at a point of the widget.
void clickThroughWindow(QWidget *widget, QPoint point);

// Collects the warnings written while it lives.
class LogCollector final {
public:
    LogCollector();
    ~LogCollector();
    bool contains(const QString &line) const;
};

// A document of its own as well, for widgets that show or write its objects.
class FloatingWidgetFixture : public DocumentFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // A window on the screen with a view to attach widgets to.
    QWidget *anchorView() const { return m_anchor; }

    std::unique_ptr<QWidget> m_anchorWindow;
    QWidget *m_anchor = nullptr;
};
