#pragma once
// The person list report: one row per person of the document with the columns the description
// switches on (birth, death and marriage dates and places) in one of five orders.
//
// The rows go out in tables of rowsPerTable persons, the heading row in the first: a browser lays
// a table out only once it has all its rows, so one table of a large tree would show nothing for a
// minute. The tables share one fixed column layout, so they read as one. Split, each table goes in
// a block of its own, which the report view need not lay out until it is scrolled near.

#include "publishing/reports/BaseReportGenerator.h"

#include <QList>

class Person;

class PersonListReportGenerator final : public BaseReportGenerator {
public:
    static constexpr int rowsPerTable = 500;

    // Column switches and the order ("sorting" 0 name, 1 birth date latest first, 2 birth place,
    // 3 death date latest first, 4 death place).
    static QString showBirthDateKey() { return QStringLiteral("showBirthDate"); }
    static QString showBirthPlaceKey() { return QStringLiteral("showBirthPlace"); }
    static QString showDeathDateKey() { return QStringLiteral("showDeathDate"); }
    static QString showDeathPlaceKey() { return QStringLiteral("showDeathPlace"); }
    static QString showMarriageDateKey() { return QStringLiteral("showMarriageDate"); }
    static QString showMarriagePlaceKey() { return QStringLiteral("showMarriagePlace"); }
    static QString sortingKey() { return QStringLiteral("sorting"); }

    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;
    void appendInnerPageWithDescription(QString &page, const QVariantMap &description) override;

    // The persons in the order of "sorting" (an unknown order keeps the fetched one).
    static QList<Person *> sortedPersons(QList<Person *> persons, int sorting);
};
