#pragma once
// The family group sheet of one family ("familyObject"): a block for the husband with the family's
// events, one for the wife, and a numbered block per child with its partners; each block a small
// table of name, events, facts, parents or partners with the person's picture beside it.

#include "publishing/reports/BaseReportGenerator.h"

#include <QList>

class ChildRelation;
class Family;
class Person;

class FamilyGroupReportGenerator final : public BaseReportGenerator {
public:
    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;

    QString contentForParent(const Person *person, const QString &headline, bool showFamilyEvents,
                             const QVariantMap &description) const;
    QString contentForChildRelations(const QList<ChildRelation *> &relations,
                                     const QVariantMap &description) const;
    QString contentForChildRelation(const ChildRelation *relation, const QVariantMap &description) const;
    // person may be nullptr: the block then has an empty name cell and nothing more.
    QString contentForPerson(const Person *person, bool showFamilyEvents, bool includeParents,
                             bool includePartners, const QVariantMap &description) const;

private:
    QString relativeRow(const QString &labelKey, const Person *relative) const;
};
