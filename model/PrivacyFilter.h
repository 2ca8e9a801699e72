#pragma once
// Which persons' details an output withholds to protect the living. Every output that can hide
// living persons reads through one filter: the GEDCOM writer (and with it the web site's GEDCOM
// download), the web site's pages, the reports' privacy option and the handheld export, so that
// they all agree on who is withheld. Widget-free; a plain value, cheap to copy.
//
// A filter that hides living persons' details withholds a person who counts as living
// (Person::isLiving: no death date and, with a birth date, not older than the setting
// "maxPersonAge"); a filter that does not withholds nobody. What a withheld person loses is the
// output's business (the GEDCOM writer keeps the name, sex, citations and family links and drops
// events, facts, notes and media); names and family relations stay visible everywhere.

#include <QVariantMap>

class Person;

class PrivacyFilter final {
public:
    // Withholds nobody.
    PrivacyFilter() = default;
    explicit PrivacyFilter(bool hideLivingPersonDetails) : m_hideLivingPersonDetails(hideLivingPersonDetails)
    {
    }
    // From a description dictionary (a web site's or a report's): its "hideLivingPersonDetails",
    // read as an integer, non-zero hides; absent does not.
    static PrivacyFilter fromDescription(const QVariantMap &description);

    bool hidesLivingPersonDetails() const { return m_hideLivingPersonDetails; }

    // Whether the person's details may be shown: always when the filter hides nothing, else only
    // for a person who does not count as living. nullptr is shown (there is nothing to withhold).
    bool isPersonDetailShown(const Person *person) const;
    bool isPersonWithheld(const Person *person) const { return !isPersonDetailShown(person); }

private:
    bool m_hideLivingPersonDetails = false;
};
