// FAM records: one family each, linked to the persons of the person pass, with its family events.
// Links between persons and families come from these records only, never from FAMS or FAMC.

#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

using namespace GedcomFormat;

namespace {

// Too little to keep: at most one of man, woman and children, and nothing else of its own.
// Citations do not count.
bool isFamilyWithoutSubstance(const Family &family)
{
    const int members = int(family.man() != nullptr) + int(family.woman() != nullptr) +
                        int(!family.childRelations().isEmpty());
    return members <= 1 && family.events().isEmpty() && !family.hasMedia() && !family.hasNote() &&
           !family.label();
}

} // namespace

void GedcomImporter::parseFamilyWithLine(const GedcomImporterLine &line)
{
    Family *family = ContextOperations::createNewFamily(m_context);
    if (!family)
        return;
    family->setChangeAndCreationDateToNull();

    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        if (tag == tagHusband) {
            if (auto *man = dynamic_cast<Person *>(importedPersonForPointer(subline.content())))
                family->setMan(man);
        } else if (tag == tagWife) {
            if (auto *woman = dynamic_cast<Person *>(importedPersonForPointer(subline.content())))
                family->setWoman(woman);
        } else if (tag == tagChild) {
            auto *child = dynamic_cast<Person *>(importedPersonForPointer(subline.content()));
            if (!child)
                continue;
            // A child named twice gets two relations, as the file says.
            ChildRelation *relation = family->addChildToFamily(child);
            if (!relation)
                continue;
            std::optional<int> type;
            for (const std::unique_ptr<GedcomImporterLine> &pedigree : subline.sublines()) {
                if (pedigree->tag() != tagPedigree)
                    continue;
                if (const std::optional<int> read = relationTypeForPedigree(pedigree->content()))
                    type = read;
            }
            if (type)
                relation->setRelationType(*type);
        } else if (tag == tagNote) {
            linkNoteWithLine(subline, family);
        } else if (tag == tagCitation) {
            addSourceWithLine(subline, family);
        } else if (tag == tagChanged || tag == tagCreated) {
            importChangeDateForObject(family, subline);
        } else if (tag == tagLabel && !subline.content().isEmpty()) {
            family->setLabel(findLabelWithLine(subline));
        } else if (tag == tagMedia) {
            findOrImportMediaWithLine(subline, family);
        } else if (const QString key = FamilyEvent::eventKeyForGedcomTag(tag); !key.isEmpty()) {
            auto *event = dynamic_cast<Event *>(family->createNewFamilyEvent());
            if (!event)
                continue;
            event->setChangeAndCreationDateToNull();
            // The event line's own content ('1 MARR Y') is not kept.
            event->setType(FamilyEvent::eventTypeForKey(key));
            parseFamilyEvent(event, subline);
        } else {
            addDroppedLine(&subline);
        }
    }

    if (isFamilyWithoutSubstance(*family))
        (void)ContextOperations::removeFamily(m_context, family);
}

void GedcomImporter::parseFamilyEvent(ManagedObject *eventObject, const GedcomImporterLine &line)
{
    auto *event = dynamic_cast<Event *>(eventObject);
    if (!event)
        return;
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        if (tag == tagDate)
            event->setDate(trimmedText(subline.content()));
        else if (tag == tagPlace)
            parsePlaceStructureForEvent(event, subline);
        else if (tag == tagCoordinate)
            parseCoordinateForEvent(event, subline);
        else if (tag == tagCause)
            event->setCause(trimmedText(subline.content()));
        else if (tag == tagChanged || tag == tagCreated)
            importChangeDateForObject(event, subline);
        else if (tag == tagMedia)
            findOrImportMediaWithLine(subline, event);
        else if (tag == tagNote)
            linkNoteWithLine(subline, event);
        else if (tag == tagCitation)
            addSourceWithLine(subline, event);
        else if (tag == tagLabel && !subline.content().isEmpty())
            event->setLabel(findLabelWithLine(subline));
        else
            addDroppedLine(&subline);
    }
}
