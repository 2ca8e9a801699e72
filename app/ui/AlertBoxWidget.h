#pragma once
// A small question next to a control: a bold headline, a wrapped text and a row of buttons laid
// out from the right edge leftwards, each with a tag. A button press stores its tag and commits;
// the commit action reads lastButtonClickedTag(). Headline and text are shown as plain text, so
// names and other outside text in them are never read as markup.

#include "app/ui/BaseFloatingWidget.h"

#include <QList>

class QLabel;
class QPushButton;

class AlertBoxWidget final : public BaseFloatingWidget {
    Q_OBJECT
public:
    // A content view `width` points wide and 200 high; no headline, text or buttons.
    explicit AlertBoxWidget(int width, QObject *parent = nullptr);

    void setAlertTextHeadline(const QString &text);
    void setAlertTextString(const QString &text);
    // Adds a button left of the ones added before (the first added is the rightmost), 5 points apart.
    QPushButton *addButtonWithTitle(const QString &title, int tag);
    // Stores the button's tag, then commits.
    void buttonClicked(QPushButton *button);
    // The tag of the button that committed; -1 until one is pressed.
    int lastButtonClickedTag() const { return m_lastButtonClickedTag; }

    // The height of the alert's text laid out at the content's width in the 10-point font; 0 without
    // text. The window gets that height plus 75.
    int alertTextHeight() const;
    // The requested height is replaced by alertTextHeight() + 75.
    void showAttachedToView(QWidget *view, QSize size, int alignment) override;
    QString title() const override;
    // Gives the window that height from the start, so that an alert shown at a point (not attached
    // to a view) is no taller than its text either.
    void nibDidLoad() override;

    QLabel *headlineTextField() const { return m_headline; }
    QLabel *textField() const { return m_text; }
    QList<QPushButton *> buttons() const { return m_buttons; }

private:
    class ContentView;
    ContentView *m_content;
    QLabel *m_headline = nullptr;
    QLabel *m_text = nullptr;
    QList<QPushButton *> m_buttons;
    int m_lastButtonClickedTag = -1;
    int m_lastButtonLeftPosition = 0;
};
