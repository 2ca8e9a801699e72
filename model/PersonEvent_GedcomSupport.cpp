#include "model/PersonEvent.h"

#include <optional>

namespace {

// Written tags; a residence is written "RESI" (the reader takes "LIVP" as well).
const std::pair<const char *, const char *> exportRows[] = {
    {"_PersonEvent_Adoption", "ADOP"},
    {"_PersonEvent_AdultChristening", "CHRA"},
    {"_PersonEvent_Baptism", "BAPM"},
    {"_PersonEvent_BarMitzvah", "BARM"},
    {"_PersonEvent_BasMitzvah", "BASM"},
    {"_PersonEvent_Birth", "BIRT"},
    {"_PersonEvent_Blessing", "BLES"},
    {"_PersonEvent_Burial", "BURI"},
    {"_PersonEvent_Census", "CENS"},
    {"_PersonEvent_Christening", "CHR"},
    {"_PersonEvent_Circumcision", "CIRC"},
    {"_PersonEvent_Cremation", "CREM"},
    {"_PersonEvent_Confirmation", "CONF"},
    {"_PersonEvent_Death", "DEAT"},
    {"_PersonEvent_Deed", "DEED"},
    {"_PersonEvent_Education", "EDUC"},
    {"_PersonEvent_Emigration", "EMIG"},
    {"_PersonEvent_FirstCommunion", "FCOM"},
    {"_PersonEvent_GenericEvent", "EVEN"},
    {"_PersonEvent_Graduation", "GRAD"},
    {"_PersonEvent_Illness", "ILL"},
    {"_PersonEvent_Immigration", "IMMI"},
    {"_PersonEvent_LDSBaptism", "BAPL"},
    {"_PersonEvent_LDSChildSealing", "SLGC"},
    {"_PersonEvent_LDSConfirmation", "CONL"},
    {"_PersonEvent_LDSEndowment", "ENDL"},
    {"_PersonEvent_LDSInitiatory", "_LDI"},
    {"_PersonEvent_MillitaryService", "MISE"},
    {"_PersonEvent_Miscarriage", "MISC"},
    {"_PersonEvent_Mission", "MISS"},
    {"_PersonEvent_Naturalization", "NATU"},
    {"_PersonEvent_NobilityTypeTitle", "NOBI"},
    {"_PersonEvent_Occupation", "OCCU"},
    {"_PersonEvent_Ordination", "ORDI"},
    {"_PersonEvent_Probate", "PROB"},
    {"_PersonEvent_Religion", "RELI"},
    {"_PersonEvent_Residence", "RESI"},
    {"_PersonEvent_Retirement", "RETI"},
    {"_PersonEvent_Will", "WILL"},
    {"_PersonEvent_NickName", "NICK"},
    {"_PersonEvent_FosterChild", "_FCH"},
};

// Tags read in addition to the written ones.
const std::pair<const char *, const char *> importOnlyRows[] = {
    {"LDSB", "_PersonEvent_LDSBaptism"},
    {"LIVP", "_PersonEvent_Residence"},
};

std::optional<QHash<QString, QString>> s_exportTable;
std::optional<QHash<QString, QString>> s_importTable;

void createPersonEventGedcomKeyForEventKeyDictionary()
{
    if (s_exportTable)
        return;
    s_exportTable.emplace();
    for (const auto &[key, tag] : exportRows)
        s_exportTable->insert(QString::fromLatin1(key), QString::fromLatin1(tag));
}

void createPersonEventEventKeyForGedcomKeyDictionary()
{
    if (s_importTable)
        return;
    s_importTable.emplace();
    for (const auto &[key, tag] : exportRows)
        s_importTable->insert(QString::fromLatin1(tag), QString::fromLatin1(key));
    for (const auto &[tag, key] : importOnlyRows)
        s_importTable->insert(QString::fromLatin1(tag), QString::fromLatin1(key));
}

} // namespace

const QHash<QString, QString> &PersonEvent::gedcomKeyForEventKeyDictionary()
{
    createPersonEventGedcomKeyForEventKeyDictionary();
    return *s_exportTable;
}

const QHash<QString, QString> &PersonEvent::eventKeyForGedcomKeyDictionary()
{
    createPersonEventEventKeyForGedcomKeyDictionary();
    return *s_importTable;
}
