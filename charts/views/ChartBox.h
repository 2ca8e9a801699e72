#pragma once
// The base of the person and family boxes of the tree charts: a framed text box whose text is
// built from the document (the three-column person table: name, additional names, picture,
// events, the woman's family events, notes), coloured by theme and by generation level, with a
// cross over persons shown as dead and, on screen, a small button that opens the box's commands.
//
// The host pane is not owned: the pane owns the layer that holds its boxes. A box read back from a
// saved chart has no pane: it shows no command button and keeps the colours it has.

#include "charts/views/ChartBoxOptionsWidget.h"
#include "drawing/objects/GraphicsFramedTextBox.h"

#include <QPointer>

class BaseChartFunctionPaneController;
class ChartBoxOptionsWidget;
class ChartLine;
class Event;
class Family;
class ManagedObject;
class Person;
class RichTextDocument;
class RichTextMeasurer;

class ChartBox : public GraphicsFramedTextBox {
public:
    // The "type" of setBorderAndColorForTypeAccordingToTheme.
    enum Type { Man = 0, Woman = 1, Child = 2 };

    explicit ChartBox(BaseChartFunctionPaneController *hostPane = nullptr);
    ~ChartBox() override;
    ChartBox(const ChartBox &) = delete;
    ChartBox &operator=(const ChartBox &) = delete;

    BaseChartFunctionPaneController *hostPane() const;
    void setHostPane(BaseChartFunctionPaneController *pane);

    // Fills the text (generateContent()) and fits the height to it: what a chart does once per box
    // after making it on its layer.
    void generateContentAndFitHeight();
    // Fills the text without fitting: a chart that makes many boxes fits them all at once
    // (fitHeights).
    void generateContentOnly();
    // The height fitted to the text at the box's width, the text laid out once. The text of a box
    // the same width as the one it grows to (the inset is added around it), as the library's box
    // does.
    void sizeHeightToFit() override;
    // The heights of many boxes: the texts are laid out on several threads (each box's text on
    // its own, reading nothing else), the sizes then set here.
    // A text already measured at that width (in an earlier rebuild) is not laid out again.
    static void fitHeights(const std::vector<ChartBox *> &boxes);
    // Drops the heights kept from earlier fittings and the pictures encoded and decoded for the
    // boxes' texts (a benchmark's cold build).
    static void forgetFittedHeights();

    // While one lives on the main thread, each text a box commits there is laid out at once on
    // helper threads (unless measured in an earlier rebuild), while the chart goes on making its
    // other boxes; the next fitHeights takes the heights found (for the same text at the same
    // width only) and lays out the rest as before. A chart's rebuild holds one around making and
    // fitting its boxes. Starts up to QThread::idealThreadCount() - 1 threads (at most 7), joined
    // by fitHeights or at the latest when it goes; without helper threads nothing is laid out
    // ahead. One at a time: a second while one lives does nothing.
    class FittingAhead {
    public:
        FittingAhead();
        ~FittingAhead();
        FittingAhead(const FittingAhead &) = delete;
        FittingAhead &operator=(const FittingAhead &) = delete;

        struct Queue;

    private:
        std::unique_ptr<Queue> m_queue;
    };

    // Hooks.
    virtual void generateContent() {}
    virtual bool canShowChartBoxOptions() const { return false; }
    virtual void generateWidget(ChartBoxOptionsWidget & /*widget*/) {}

    // The text being built, as HTML; written to the box by commitContent().
    QString &contentString() { return m_content; }
    void commitContent();

    // The person table as HTML; empty for no person.
    QString contentForPerson(const Person *person, const Family *familyEvents = nullptr) const;
    void appendContentForPerson(const Person *person, const Family *familyEvents = nullptr);
    // The person's shown events, oldest first: date and type in two columns.
    void appendEventContentForPerson(const Person *person);

    void setBorderAndColorForTypeAccordingToTheme(int type);
    void setBorderAndColorForLevelAccordingToTheme(int level);

    // A themed line from this box to the other, at the back of the layer; a chart that makes many
    // lines may leave them in place (toBack false) and send them back together.
    std::shared_ptr<ChartLine> connectWithBox(const std::shared_ptr<ChartBox> &box, bool toBack = true);

    // The commands of the boxes: closes the command list, then appends to the host pane's path the
    // pane of that name with the object under the key (nothing without pane, path or object).
    void openPaneWithObject(const QString &paneName, const QString &key, ManagedObject *object);
    // Closes the command list, numbers the ancestors of the family (of the person without one) in
    // the object context of the host pane's description, and rebuilds the pane.
    void generateKekuleForFamilyOrPerson(Family *family, Person *person);
    // A command button of the list, disabled while no pane of that name is part of the program.
    void addPaneCommand(ChartBoxOptionsWidget &widget, const char *title, const char *icon,
                        const QString &pane, std::function<void()> action);

    double originX() const { return origin().x(); }
    double originY() const { return origin().y(); }
    // The command button: 16 by 16 in the bottom right corner, in the box's own coordinates.
    QRectF rectForOptionsButton() const;
    bool objectHasBeenClickedAtPoint(const QPointF &point) override;
    ChartBoxOptionsWidget *widget() const { return m_widget; }

    void drawContent(QPainter &painter) override;
    QStringList archiveClasses() const override;
    // Whether the painter draws the box's text large enough to be seen: a text line of less than
    // a device pixel (a whole large chart in a thumbnail or one image) is left out, which spares
    // laying out the text of every box for nothing. Views never zoom out that far.
    static bool drawsVisibleText(const QPainter &painter);

    // Rich-text fragments in the pane's fonts (the text escaped).
    enum class Style { LargerBold, Bold, Normal, Italic, Headline };
    QString styled(const QString &text, Style style) const;
    // The text escaped in a span of the font.
    static QString styledInFont(const QString &text, const QFont &font);
    // The opening tag of such a span.
    static QString spanOpening(const QFont &font);

protected:
    void addStandardProperties() override;
    // A new text or inset, or another width, drops the text laid out by the fitting.
    void propertyDidChange(const QString &key) override;
    // The pane's theme option; -1 without a pane or a stored theme.
    int theme() const;
    bool paneOption(const QString &key) const;
    // The event keys the pane shows; nullopt when every event is shown.
    std::optional<QStringList> enabledEventKeys() const;

private:
    void setThemeBorder(int theme);
    // The size the text needs at the box's width; the text is laid out in a document of its own
    // (kept for drawing on the main thread), or by the measurer when given.
    QSizeF fittedSize(const RichTextMeasurer *measurer = nullptr) const;
    // The height of the rich text laid out at the width, in a document of its own, which goes to
    // kept when given.
    static qreal laidOutTextHeight(const QString &text, qreal width, std::unique_ptr<RichTextDocument> *kept);
    // The localised name of an event's type, kept by the pane for one rebuild.
    QString eventTypeName(const Event &event) const;

    // The text as the fitting laid it out on the main thread, kept for drawing while text and width
    // stay: such a box is laid out once, not again at its first drawing.
    mutable std::unique_ptr<RichTextDocument> m_laidOutText;
    mutable qreal m_laidOutWidth = -1;
    QPointer<BaseChartFunctionPaneController> m_hostPane;
    QPointer<ChartBoxOptionsWidget> m_widget;
    QString m_content;
};
