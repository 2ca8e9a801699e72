#pragma once
// The birthdays of the tree from January to December: persons with a full birth date (day, month,
// year) under the name of their month, by day and then by year; "showOnlyLivingPersons" keeps the
// living ones. Month names and dates follow the locale.

#include "publishing/reports/BaseReportGenerator.h"

class BirthdayReportGenerator final : public BaseReportGenerator {
public:
    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;
};
