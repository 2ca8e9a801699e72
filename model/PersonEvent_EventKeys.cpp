#include "model/PersonEvent.h"
#include "model/TypeTables.h"

#include <utility>

// Type numbers are stored in documents and must never change. 8, 31, 32, 37, 38 and 43 belonged
// to kinds that are person facts now.
namespace {

const std::pair<int, const char *> personEventRows[] = {
    {0, "_PersonEvent_Adoption"},
    {1, "_PersonEvent_AdultChristening"},
    {2, "_PersonEvent_Baptism"},
    {3, "_PersonEvent_BarMitzvah"},
    {4, "_PersonEvent_BasMitzvah"},
    {5, "_PersonEvent_Birth"},
    {6, "_PersonEvent_Blessing"},
    {7, "_PersonEvent_Burial"},
    {9, "_PersonEvent_Census"},
    {10, "_PersonEvent_Christening"},
    {11, "_PersonEvent_Circumcision"},
    {12, "_PersonEvent_Cremation"},
    {13, "_PersonEvent_Confirmation"},
    {14, "_PersonEvent_Death"},
    {15, "_PersonEvent_Deed"},
    {16, "_PersonEvent_Education"},
    {17, "_PersonEvent_Emigration"},
    {18, "_PersonEvent_FirstCommunion"},
    {19, "_PersonEvent_GenericEvent"},
    {20, "_PersonEvent_Graduation"},
    {21, "_PersonEvent_Illness"},
    {22, "_PersonEvent_Immigration"},
    {23, "_PersonEvent_LDSBaptism"},
    {24, "_PersonEvent_LDSChildSealing"},
    {25, "_PersonEvent_LDSConfirmation"},
    {26, "_PersonEvent_LDSEndowment"},
    {27, "_PersonEvent_LDSInitiatory"},
    {28, "_PersonEvent_MillitaryService"},
    {29, "_PersonEvent_Miscarriage"},
    {30, "_PersonEvent_Mission"},
    {33, "_PersonEvent_Naturalization"},
    {34, "_PersonEvent_NobilityTypeTitle"},
    {35, "_PersonEvent_Occupation"},
    {36, "_PersonEvent_Ordination"},
    {39, "_PersonEvent_Probate"},
    {40, "_PersonEvent_Religion"},
    {41, "_PersonEvent_Residence"},
    {42, "_PersonEvent_Retirement"},
    {44, "_PersonEvent_Will"},
    {45, "_PersonEvent_NickName"},
    {46, "_PersonEvent_FosterChild"},
};

const KindTables &personEventTables()
{
    static const KindTables built = kindTablesFromRows(personEventRows);
    return built;
}

} // namespace

void PersonEvent::createEventDictionaries()
{
    // Builds the tables now, before threads read them.
    (void)personEventTables();
}

const Event::KeyTable *PersonEvent::eventKeyDictionary()
{
    return &personEventTables().keys;
}

const Event::TypeTable *PersonEvent::eventTypeDictionary()
{
    return &personEventTables().types;
}
