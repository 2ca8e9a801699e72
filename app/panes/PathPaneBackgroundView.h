#pragma once
// The view behind the pane area: paints one of ten backgrounds, chosen by the current pane's
// background mode, in the colour scheme of the setting "panesBackgroundColor":
// 0 graded base colour, 1 white, 2 white without edge shadow, 3-6 a light gradient with artwork
// (web site, folder or disc, online disk, handheld), 7 green gradient, 8 the start screen,
// 9 nothing at all. It repaints whenever one of the colour settings changes.

#include <QColor>
#include <QWidget>

#include <optional>

class PathPaneBackgroundView final : public QWidget {
    Q_OBJECT
public:
    enum Mode {
        Standard = 0,
        White = 1,
        WhiteWithoutShadow = 2,
        WebSite = 3,
        SaveToFolderOrDisc = 4,
        OnlineDisk = 5,
        Handheld = 6,
        Green = 7,
        StartScreen = 8,
        Nothing = 9
    };

    explicit PathPaneBackgroundView(QWidget *parent = nullptr);
    ~PathPaneBackgroundView() override;

    void setBackgroundMode(int mode);
    int mode() const { return m_mode; }
    int repaintRequests() const { return m_repaintRequests; }

    // The colour of an archived colour setting, or the fallback when none can be read.
    static QColor archivedColor(const QString &key, const QColor &fallback);
    // c*(1-f) + other*f per component, alpha included.
    static QColor blended(const QColor &color, double fraction, const QColor &other);
    // The start screen's title: "_AppNameWithVersion" with the program's version.
    static QString startScreenTitle();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Base {
        std::optional<QColor> color;
        QImage pattern;
    };
    static Base baseColor();
    void paintStandard(QPainter &painter, const Base &base);
    void paintArtwork(QPainter &painter, const QString &imageName);
    void paintStartScreen(QPainter &painter);
    void paintEdgeShadow(QPainter &painter);

    int m_mode = StartScreen;
    int m_repaintRequests = 0;
    QList<quint64> m_observations;
};
