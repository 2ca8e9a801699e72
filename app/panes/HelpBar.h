#pragma once
// The help bar above a pane: a line of help text of a given height that follows its container's
// width at the container's top edge and fades in once shown.

#include <QWidget>

class QVariantAnimation;

class HelpBar final : public QWidget {
    Q_OBJECT
public:
    HelpBar(const QString &helpString, int height, QWidget *parent = nullptr);

    const QString &helpString() const { return m_helpString; }
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_helpString;
    double m_opacity = 0;
    QVariantAnimation *m_fadeIn = nullptr;
};
