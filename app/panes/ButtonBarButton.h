#pragma once
// The borderless momentary image button of the button bars: its image centred, a darkened, inset
// look while pressed, and a short tool-tip delay. Creating the first one sets the tool-tip delay
// of the whole application to 0.5 seconds.

#include <QAbstractButton>
#include <QImage>

#include <functional>

class ButtonBarButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int toolTipDelayMs = 500;

    // Width as given, height 100 until the bar adjusts it. A null image and an empty tool tip are
    // left unset; the action runs on every click.
    ButtonBarButton(const QImage &image, const QString &toolTip, std::function<void()> action, int width,
                    QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    QSize sizeHint() const override;

    // Makes every tool tip of the application appear after toolTipDelayMs; the first button does it.
    static void initialize();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
