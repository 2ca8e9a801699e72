#pragma once
// The live picture of a camera in a capture sheet: the latest frame fitted into the view, aspect
// kept, on black. Main thread only.

#include <QImage>
#include <QWidget>

class RecordPreviewView final : public QWidget {
    Q_OBJECT
public:
    explicit RecordPreviewView(QWidget *parent = nullptr);

    void showFrame(const QImage &frame);
    QImage frame() const { return m_frame; }
    // The rectangle the frame is drawn into.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};
