/*
 * Gives the report tests a document whose dates are read by the standard formats, helpers that
 * attach events and facts to it, and one call that runs a report. SetUp chooses the formats before
 * a test sets its dates, and TearDown removes the stored choice again. A test builds its data,
 * wraps the person with object() for the description map and passes the map to generate(), which
 * returns the HTML as text to search.
 */
#pragma once
// The document fixture of the report tests: dates read by the standard formats, and builders of
// events, marriages and facts.

#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/KeyValueCoding.h"
#include "tests/support/DocumentFixture.h"

#include <QVariantMap>

class ReportFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats();
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        DocumentFixture::TearDown();
    }

    static PersonEvent *event(Person *person, const QString &key, const QString &date,
                              const QString &place = {}, const QString &country = {})
    {
        auto *created = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
        EXPECT_NE(created, nullptr);
        created->setType(PersonEvent::eventTypeForKey(key));
        // Empty arguments are skipped rather than set, so the event keeps the state in which it
        // was created.
        if (!date.isEmpty())
            created->setDate(date);
        if (!place.isEmpty())
            created->setPlace(place);
        if (!country.isEmpty())
            created->setCountry(country);
        return created;
    }
    static FamilyEvent *familyEvent(Family *family, const QString &key, const QString &date,
                                    const QString &place = {})
    {
        auto *created = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        EXPECT_NE(created, nullptr);
        created->setType(FamilyEvent::eventTypeForKey(key));
        if (!date.isEmpty())
            created->setDate(date);
        if (!place.isEmpty())
            created->setPlace(place);
        return created;
    }
    static PersonFact *fact(Person *person, const QString &key, const QString &value)
    {
        auto *created = dynamic_cast<PersonFact *>(person->createNewPersonFact());
        EXPECT_NE(created, nullptr);
        created->setType(PersonFact::factTypeForKey(key));
        created->setValue(value);
        return created;
    }
    // The report class cannot be deduced from the arguments, so the caller names it, as in
    // generate<PersonReportGenerator>(description). Each call uses a new generator, and no setting
    // carries over to the next.
    template <typename Generator> QString generate(QVariantMap description)
    {
        Generator generator(&context());
        generator.setShouldIncludeHTMLHeaderAndFooter(false);
        return generator.generatePageWithDescription(description);
    }
    static QVariant object(const KeyValueCoding *value) { return KeyValueCoding::toVariant(value); }
};
