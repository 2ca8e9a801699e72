#pragma once
// An event mark of a timeline bar: a small pointer at its x on the bar with the event's type as its
// label, pushed down by label rows so that close marks do not overlap. Archived with its bar
// (label, position, row, font, and the colour where it is not the bar's; a mark read back without
// a colour draws in its bar's fill colour).

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Result.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <optional>

class KeyedUnarchiver;
class QPainter;

class TimeLineChartObjectEvent final : public KeyedArchivable {
public:
    TimeLineChartObjectEvent(int widthPosition = 0, const QColor &color = {},
                             std::optional<QFont> font = std::nullopt);

    int widthPosition() const { return m_widthPosition; }
    const QString &label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    int offset() const { return m_offset; }
    void setOffset(int offset) { m_offset = offset; }
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    // Whether the archive keeps the colour: only where it is not the bar's own, which a mark read
    // back without one draws in (a saved chart of a large tree stays small).
    bool archivesColor() const { return m_archivesColor; }
    void setArchivesColor(bool archives) { m_archivesColor = archives; }
    const std::optional<QFont> &font() const { return m_font; }

    // The pointer with its tip at y = height in the bar's coordinates, its label below it in its
    // row; on the screen the pointer is underlaid with white.
    void drawAtHeight(QPainter &painter, double height, bool toScreen) const;

    QStringList archiveClasses() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;
    // Reads a mark's keys; an error for a value of the wrong kind.
    static Result<std::shared_ptr<TimeLineChartObjectEvent>> initWithCoder(KeyedUnarchiver &coder);
    // Teaches chart archives the class; idempotent.
    static void registerArchivedClass();

private:
    int m_widthPosition = 0;
    QString m_label;
    int m_offset = 0;
    QColor m_color;
    bool m_archivesColor = true;
    std::optional<QFont> m_font;
};
