#pragma once
// The report of one person ("personObject"): names, pictures, events, facts, parents and
// siblings, partners and children, notes, sources, the ancestor and descendant lists, the kinship
// table and the historical events of the person's lifetime, each section switched by its flag.
// Labels come from the main string table of the running language.
//
// The ancestor and descendant lists name each person once, at its nearest generation, where the
// depth-first walk (father's line before mother's) first meets it there: with pedigree collapse
// the same forebears would otherwise be listed once per line, doubling with every generation.

#include "publishing/reports/BaseReportGenerator.h"

#include <QHash>
#include <QList>

class Person;

class PersonReportGenerator final : public BaseReportGenerator {
public:
    using BaseReportGenerator::BaseReportGenerator;

    QString titleStringWithDescription(const QVariantMap &description) const override;
    QString innerGeneratePageWithDescription(const QVariantMap &description) override;

    QString contentForNamePaneWithDescription(const QVariantMap &description) const;
    QString contentForMediaPaneWithDescription(const QVariantMap &description) const;
    QString contentForEventsWithDescription(const QVariantMap &description) const;
    QString contentForFactsWithDescription(const QVariantMap &description) const;
    QString contentForParentsPaneWithDescription(const QVariantMap &description) const;
    QString contentForPartnersPaneWithDescription(const QVariantMap &description) const;
    QString contentForNotesWithDescription(const QVariantMap &description) const;
    QString contentForSourcesWithDescription(const QVariantMap &description) const;
    QString contentForAncestorsWithDescription(const QVariantMap &description) const;
    QString contentForDescendantsWithDescription(const QVariantMap &description) const;
    QString contentForKinshipWithDescription(const QVariantMap &description) const;
    QString contentForHistoryWithDescription(const QVariantMap &description) const;

    // The rows of the person's parents (children) and theirs, one level further each, down to the
    // deepest level; every person once.
    void appendAncestorsToString(QString &html, const Person *person, int level, int toLevel) const;
    void appendDescendantsToString(QString &html, const Person *person, int level, int toLevel) const;

private:
    static Person *personOf(const QVariantMap &description);
    void appendListRow(QString &html, const Person *person, int level) const;
    // The shared walk of both lists; next answers the persons one level further (nullptr skipped).
    void appendRelativesToString(QString &html, const Person *person, int level, int toLevel,
                                 QList<Person *> (*next)(const Person *)) const;
    // The rows below a person at its nearest level (then marked -1 as listed).
    void appendListed(QString &html, const Person *person, int level, int toLevel,
                      QHash<const Person *, int> &nearest, QList<Person *> (*next)(const Person *)) const;
};
