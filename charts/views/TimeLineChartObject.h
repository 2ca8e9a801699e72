#pragma once
// The life bar of one person on the timeline: the name centred above a body from birth to death
// (a wedge when the end is only assumed), the person's and the person's families' events marked
// on it with their labels in rows below. The marks are made once, when the bar has its place, and
// are archived with it; a bar read back from a saved chart has neither person nor pane and draws
// from what it stored.

#include "charts/views/TimeLineChartObjectEvent.h"
#include "drawing/objects/GraphicsBox.h"

#include <QFont>
#include <QPointer>

#include <memory>
#include <vector>

class Person;
class TimeLineChartPane;

class TimeLineChartObject final : public GraphicsBox {
public:
    explicit TimeLineChartObject(TimeLineChartPane *pane = nullptr, Person *person = nullptr);
    ~TimeLineChartObject() override;

    Person *person() const { return m_person; }
    TimeLineChartPane *timeLineChartPane() const { return m_pane; }
    const std::vector<std::shared_ptr<TimeLineChartObjectEvent>> &events() const { return m_events; }
    int highestOffsetForEvent() const { return m_highestOffsetForEvent; }

    // The marks of the events switched on in the pane's event selector whose dates fall on the bar.
    void generateEventObjects();
    // Appends a mark and gives it the first label row free of the earlier marks less than 60 units
    // to its left (and of any to its right); answers the row.
    int addEvent(std::shared_ptr<TimeLineChartObjectEvent> mark);
    int findOffsetForEvent(const TimeLineChartObjectEvent &mark) const;
    double proposedHeight() const;

    void drawBorder(QPainter &painter) override;
    QRectF drawingExtent() const override;
    // A life of days is a sliver, a long axis a bar wider than an ordinary box may be: both are
    // read back from a saved chart as they were drawn.
    QSizeF minimumFrameSize() const override { return {1, 1}; }
    // Where the name is drawn, centred above the body, in layer coordinates; empty without a name.
    QRectF nameRect() const;
    QSizeF maximumFrameSize() const override { return {1000000, 10000}; }
    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;
    Result<void> initWithCoder(KeyedUnarchiver &coder) override;

protected:
    void initWithDrawplane(Drawplane *layer) override;
    void addStandardProperties() override;
    PropertyDictionary knownPropertiesWithoutDefault() const override;
    void propertyDidChange(const QString &key) override;

private:
    // The name as drawn: the stored rich text read once into its text and font.
    struct Name {
        QString text;
        QFont font;
        double width = 0;
        double ascent = 0;
        double height = 0;
    };
    const Name &name() const;

    Person *m_person = nullptr;
    QPointer<TimeLineChartPane> m_pane;
    std::vector<std::shared_ptr<TimeLineChartObjectEvent>> m_events;
    int m_highestOffsetForEvent = 0;
    mutable std::optional<Name> m_name;
};
