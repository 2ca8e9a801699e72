#pragma once
// Every dated event of the document in blocks of "dateSpan" years, aligned on -5000 + k * span;
// only blocks that hold events appear, and every event after 2099 falls into the block that
// begins there. A span below one year counts as one. "enabledEventsIdentifiers", when present,
// keeps only those kinds.

#include "publishing/reports/BaseReportGenerator.h"

class EventsReportGenerator final : public BaseReportGenerator {
public:
    static constexpr int firstBlockStart = -5000;
    static constexpr int lastBlockStartBound = 2099;

    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;

    // The start of the block of the year: the block start advanced from `start` in steps of span
    // while the block ends before the year and the start is not above 2099.
    static int blockStartForYear(int year, int span, int start = firstBlockStart);
};
