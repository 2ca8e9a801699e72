#pragma once
// A selection table that, while it has no rows, shows a help text centred in a dark translucent
// rounded box, fading it in over 34 steps of 0.02 seconds whenever the text is set. The text is
// drawn only while the user setting "showHelpTextInEmptyList" is on and it fits with 30 points to
// spare; it is plain text.

#include "app/ui/AquaSelectionTableView.h"

#include <QPointer>

class QTimer;

class AquaSelectionInfoTableView : public AquaSelectionTableView {
    Q_OBJECT
public:
    explicit AquaSelectionInfoTableView(QWidget *parent = nullptr);
    ~AquaSelectionInfoTableView() override;

    // Keeps the text and starts the fade-in from transparent.
    void setEmptyListInformativeString(const QString &text);
    const QString &emptyListInformativeString() const { return m_text; }
    void setEmptyListInformativeStringFontSize(int points);
    void setShowEmptyListInformativeString(bool show);

    void startTextFadeTimer();
    // One step of the fade: 0.03 more opacity; stops at full opacity or once the table has rows.
    void textFadeTimer();
    // Ends a running fade with the text fully visible.
    void stopTextFadeTimer();
    bool textFadeRunning() const;
    float textFadeAlpha() const { return m_alpha; }

    // Where the help text goes now, or an empty rect when none is drawn.
    QRectF helpTextRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont helpFont() const;
    bool hasRows() const;

    QString m_text;
    float m_alpha = 0;
    int m_fontSize = 12;
    bool m_show = true;
    QPointer<QTimer> m_fadeTimer;
};
