#pragma once
// The small family chart of a person page: the person in the middle, parents and grandparents to
// the right, each partner below with the partner's parents and grandparents to the right and the
// children of that partnership to the left. Laid out from the model on the main thread; drawn
// from a copy of plain values (WebSitePersonChartPicture), so that the pictures of many pages can
// be drawn and written on several threads while the model stays on the main thread. The image map
// that goes with the picture links every box to its person's page.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class Family;
class Person;
class WebSiteExport;
class WebSiteExportPersonChart;

// One box as it is drawn: its place, its two lines of text and its colour, and the boxes it is
// joined to (indices into the picture's boxes).
struct WebSitePersonChartBoxPicture {
    QRectF rect;
    QString name;
    QString birthDate;
    QColor genderColor;
    std::vector<int> ancestors;
    std::vector<int> children;
    std::vector<int> partners;
};

// Everything the drawing of a chart needs, without a model object: safe to draw on any thread.
struct WebSitePersonChartPicture {
    QSizeF size;
    QColor lineColor;
    QColor shadowColor;
    int shadowOffset = 3;
    std::vector<WebSitePersonChartBoxPicture> boxes;
    // The font family of the texts (the application's), read on the main thread.
    QString fontFamily;
    // The file the picture goes to, when it is queued for writing.
    QString filePath;

    // A new image of the size with every box drawn in order; null when the size is not positive.
    QImage image() const;
    // The image as PNG into filePath; false when it is empty or cannot be written.
    bool write() const;

private:
    QImage drawnImage() const;
};

class WebSiteExportPersonChartBox final {
public:
    WebSiteExportPersonChartBox(const Person *person, WebSiteExportPersonChart *hostChart);

    const Person *person() const { return m_person; }
    const QRectF &rect() const { return m_rect; }
    void setRect(const QRectF &rect) { m_rect = rect; }
    const std::vector<WebSiteExportPersonChartBox *> &ancestorBoxes() const { return m_ancestorBoxes; }
    const std::vector<WebSiteExportPersonChartBox *> &childBoxes() const { return m_childBoxes; }
    const std::vector<WebSiteExportPersonChartBox *> &partnerBoxes() const { return m_partnerBoxes; }
    void addPartnerBox(WebSiteExportPersonChartBox *box) { m_partnerBoxes.push_back(box); }
    void addChildBox(WebSiteExportPersonChartBox *box) { m_childBoxes.push_back(box); }

    // The name, and below it the birth date unless the person's details are withheld.
    QString nameText() const;
    QString birthDateText() const;

    void generateAncestorsToLevel(int level);
    int requiredHeightToRight() const;
    int requiredHeightToLeft() const;
    int requiredHeightToRightAndLeft() const;
    void alignAncestorBoxes();
    void alignChildBoxes();
    void alignPartnerBoxes();

private:
    double centerY() const { return m_rect.y() + m_rect.height() / 2; }

    QRectF m_rect;
    const Person *m_person;
    WebSiteExportPersonChart *m_hostChart;
    std::vector<WebSiteExportPersonChartBox *> m_ancestorBoxes;
    std::vector<WebSiteExportPersonChartBox *> m_childBoxes;
    std::vector<WebSiteExportPersonChartBox *> m_partnerBoxes;
};

class WebSiteExportPersonChart final {
public:
    // The fonts of the boxes: bold 12 for the name, 10 for the birth date, and the width the text
    // is wrapped to.
    static constexpr double textWidth = 120;
    static constexpr double boxMargin = 8;

    // Builds and lays out the whole chart. properties: the theme's person-chart description with
    // the site's "hideLivingPersonDetails".
    WebSiteExportPersonChart(const Person *person, const QVariantMap &properties);
    ~WebSiteExportPersonChart();
    WebSiteExportPersonChart(const WebSiteExportPersonChart &) = delete;
    WebSiteExportPersonChart &operator=(const WebSiteExportPersonChart &) = delete;

    const Person *person() const { return m_person; }
    const QVariantMap &properties() const { return m_properties; }
    const QColor &lineColor() const { return m_lineColor; }
    const QColor &shadowColor() const { return m_shadowColor; }
    int shadowOffset() const { return m_shadowOffset; }
    bool hidesLivingPersonDetails() const { return m_hideLiving; }
    WebSiteExportPersonChartBox *startBox() const { return m_startBox; }
    // Every box in creation order: the drawing and the image-map order.
    const std::vector<std::unique_ptr<WebSiteExportPersonChartBox>> &boxes() const { return m_boxes; }
    WebSiteExportPersonChartBox *addBox(const Person *person);

    // The union of (0, 0, 10, 10) and every box, each side plus 24.
    QSizeF size() const;
    // The plain copy the drawing uses.
    WebSitePersonChartPicture picture() const;
    QImage image() const { return picture().image(); }
    // Draws the picture and writes it as PNG to "images/<fileName>" of the site; answers that
    // relative path, or an empty one when the picture is empty or cannot be written.
    QString saveImageWithFileName(const QString &fileName, const WebSiteExport &webSiteExport) const;
    // One area line per box, in box order, linking to the person's page ("../" before it).
    QString imageMapContentWithWebSiteExport(const WebSiteExport &webSiteExport) const;

private:
    void generateProperties();
    void generatePartnerBoxesForBox(WebSiteExportPersonChartBox *box);
    void generateChildBoxesForBox(WebSiteExportPersonChartBox *box, const Family *family);
    void moveAllObjectsToTopLeft();

    const Person *m_person;
    QVariantMap m_properties;
    WebSiteExportPersonChartBox *m_startBox = nullptr;
    std::vector<std::unique_ptr<WebSiteExportPersonChartBox>> m_boxes;
    QColor m_lineColor;
    QColor m_shadowColor;
    int m_shadowOffset = 3;
    bool m_hideLiving = false;
};
