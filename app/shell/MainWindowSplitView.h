#pragma once
// The document window's split: the sidebar at index 0, the path of panes at index 1, a 6-pixel
// divider with a grip of eight dots. The sidebar can be dragged to at most 250 pixels wide and keeps
// its width when the window is resized: every change of size goes to the pane area.

#include <QSplitter>
#include <QSplitterHandle>

class MainWindowSplitView final : public QSplitter {
    Q_OBJECT
public:
    static constexpr int dividerThickness = 6;
    static constexpr int maximumSidebarWidth = 250;

    explicit MainWindowSplitView(QWidget *parent = nullptr);

    // Puts the widget at index 0 (the sidebar) or 1 (the pane area), replacing what was there.
    void setSidebarView(QWidget *view);
    void setPaneAreaView(QWidget *view);
    QWidget *sidebarView() const;
    QWidget *paneAreaView() const;

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeAt(int index, QWidget *view);
    void keepSidebarWidth(int width);

    int m_sidebarWidth = 200; // until the user moves the divider
};

// The divider: "MainWindowSplitViewDivider.png" stretched over it and a grip of eight dots centred
// on its height.
class MainWindowSplitViewDivider final : public QSplitterHandle {
    Q_OBJECT
public:
    MainWindowSplitViewDivider(Qt::Orientation orientation, QSplitter *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
