#pragma once
// Remarkable persons of the tree, by name: women with more than three biological children,
// persons who died aged 80 or more or younger than 10, who married aged 18 or younger or 40 or
// more, or whose father or mother was 18 or younger or 40 or more at their birth. Each finding is
// switched by its key; a person's findings share one heading.

#include "publishing/reports/BaseReportGenerator.h"

class Person;

class DistinctivePersonReportGenerator final : public BaseReportGenerator {
public:
    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;

    QString openPersonsContainer(const Person *person) const;
    static QString closePersonsContainer(const Person *person);
    // The findings of one person, each a text; empty when none.
    static QStringList findingsForPerson(const Person *person, const QVariantMap &description);
};
