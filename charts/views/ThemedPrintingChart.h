#pragma once
// The sheet of the themed printing chart: boxes in two card styles, the module that lays out the
// sheet of one style (found by the class name its description gives, among the classes compiled
// in), and the view that shows the sheet on a white page of the document's paper size.

#include "charts/ThemedPrintStyles.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class Person;
class QPainter;
class QTextDocument;

class BaseThemedPrintingChartBox {
public:
    BaseThemedPrintingChartBox(const Person *person, const QRectF &boxRect);
    virtual ~BaseThemedPrintingChartBox() = default;

    // The title in the box-style pop-up.
    static QString name() { return QStringLiteral("NotSet"); }
    virtual void draw(QPainter &painter) const;

    QRectF boxRect() const { return m_boxRect; }
    const Person *person() const { return m_person; }
    const ThemedPrintStyles::BoxText &text() const { return m_text; }
    // Lays the text out in the colour at the width of the box less 10 points a side, at size 12
    // where it fits: in a box too small for it, smaller down to minimumTextSize, so that no word of
    // the name breaks and no line is cut off at the card's edge. Answers the size taken.
    int layOutText(QTextDocument &document, const QFont &font, const QColor &colour) const;
    static constexpr int minimumTextSize = 6;

protected:
    void drawCard(QPainter &painter, const QColor &card, const QColor &text, const QColor &shadow,
                  QPointF shadowOffset, double blurRadius) const;

private:
    const Person *m_person;
    QRectF m_boxRect;
    ThemedPrintStyles::BoxText m_text; // taken when the box is made
};

class WhiteThemedPrintingChartBox final : public BaseThemedPrintingChartBox {
public:
    using BaseThemedPrintingChartBox::BaseThemedPrintingChartBox;
    static QString name();
    void draw(QPainter &painter) const override;
};

class BlackThemedPrintingChartBox final : public BaseThemedPrintingChartBox {
public:
    using BaseThemedPrintingChartBox::BaseThemedPrintingChartBox;
    static QString name();
    void draw(QPainter &painter) const override;
};

using ThemedBoxFactory =
    std::function<std::unique_ptr<BaseThemedPrintingChartBox>(const Person *person, const QRectF &rect)>;

class BaseThemedPrintChartModule {
public:
    BaseThemedPrintChartModule(const QString &stylePath, ThemedPrintStyles::Description description,
                               ThemedBoxFactory boxFactory);
    virtual ~BaseThemedPrintChartModule() = default;

    // The module of the class the style's description names; nullptr for a style that cannot be
    // read or names a class that is not compiled in.
    static std::unique_ptr<BaseThemedPrintChartModule>
    moduleForStyle(const QString &stylePath, const Person *person, ThemedBoxFactory boxFactory);

    virtual void rebuild() {}
    QSizeF chartSize() const { return m_description.size; }
    const std::vector<std::unique_ptr<BaseThemedPrintingChartBox>> &boxes() const { return m_boxes; }
    const QImage &backgroundImage() const { return m_backgroundImage; }
    // Draws the design into the rectangle, scaled to fill it.
    void drawInRect(QPainter &painter, const QRectF &rect) const;

protected:
    ThemedPrintStyles::Description m_description;
    ThemedBoxFactory m_boxFactory;
    QImage m_backgroundImage;
    std::vector<std::unique_ptr<BaseThemedPrintingChartBox>> m_boxes;
};

class AncestorThemedPrintChartModule final : public BaseThemedPrintChartModule {
public:
    AncestorThemedPrintChartModule(const QString &stylePath, ThemedPrintStyles::Description description,
                                   ThemedBoxFactory boxFactory, const Person *startPerson);
    void rebuild() override;

private:
    const Person *m_startPerson;
};

// The page: exactly the paper size, white, with the sheet fitted into it less 10 points a side.
// What is printed; its parent frame gives it room and a shadow.
class ThemedPrintingChartView final : public QWidget {
    Q_OBJECT
public:
    explicit ThemedPrintingChartView(QWidget *parent = nullptr);
    ~ThemedPrintingChartView() override;

    void setModule(std::unique_ptr<BaseThemedPrintChartModule> module);
    const BaseThemedPrintChartModule *module() const { return m_module.get(); }
    void setPaperSize(const QSizeF &paperSize);
    QSizeF paperSize() const { return m_paperSize; }
    // The design's place on the page: the design at ten times its size, shrunk to fit the page,
    // centred, less 10 points a side.
    QRectF sheetRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF m_paperSize;
    std::unique_ptr<BaseThemedPrintChartModule> m_module;
};
