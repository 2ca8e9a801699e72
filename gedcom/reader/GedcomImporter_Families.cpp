// FAM records: one family each, linked to the persons of the person pass, with its family events.
// Links between persons and families come from these records only, never from FAMS or FAMC.

#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "model/BaseObject.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <algorithm>
#include <functional>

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
    Family *family = withoutDates([this] { return ContextOperations::createNewFamily(m_context); });
    if (!family)
        return;
    family->setChangeAndCreationDateToNull();
    const qsizetype droppedBefore = m_droppedLines.size();

    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        if (tag == tagHusband) {
            if (auto *man = dynamic_cast<Person *>(importedPersonForPointer(subline.content())))
                family->setMan(man);
            dropSublinesExcept(subline);
        } else if (tag == tagWife) {
            if (auto *woman = dynamic_cast<Person *>(importedPersonForPointer(subline.content())))
                family->setWoman(woman);
            dropSublinesExcept(subline);
        } else if (tag == tagChild) {
            auto *child = dynamic_cast<Person *>(importedPersonForPointer(subline.content()));
            if (!child)
                continue;
            // A child named twice gets two relations, as the file says.
            ChildRelation *relation = family->addChildToFamily(child);
            if (!relation)
                continue;
            // The pedigree here wins over the one under the child's FAMC line.
            std::optional<int> type;
            for (const std::unique_ptr<GedcomImporterLine> &pedigree : subline.sublines()) {
                if (pedigree->tag() != tagPedigree)
                    addDroppedLine(pedigree.get());
                else if (const std::optional<int> read = relationTypeForPedigree(pedigree->content()))
                    type = read;
                else
                    addDroppedLine(pedigree.get(), GedcomDroppedLine::Reason::UnknownValue);
            }
            if (!type)
                type = pedigreeOfChild(child, line.tag());
            else if (!m_unknownChildPedigrees.isEmpty())
                removeUnknownChildPedigree(child, line.tag());
            if (type && *type != relation->relationType())
                relation->setRelationType(*type);
        } else if (tag == tagNote) {
            linkNoteWithLine(subline, family);
        } else if (tag == tagCitation) {
            addSourceWithLine(subline, family);
        } else if (tag == tagChanged || tag == tagCreated) {
            importChangeDateForObject(family, subline);
        } else if (tag == tagLabel && !subline.content().isEmpty()) {
            family->setLabel(findLabelWithLine(subline));
            dropSublinesExcept(subline);
        } else if (tag == tagMedia) {
            findOrImportMediaWithLine(subline, family);
        } else if (const QString key = FamilyEvent::eventKeyForGedcomTag(tag); !key.isEmpty()) {
            auto *event = dynamic_cast<Event *>(withoutDates([&] { return family->createNewFamilyEvent(); }));
            if (!event)
                continue;
            event->setChangeAndCreationDateToNull();
            event->setType(FamilyEvent::eventTypeForKey(key));
            parseFamilyEvent(event, subline);
        } else {
            addDroppedLine(&subline);
        }
    }

    if (isFamilyWithoutSubstance(*family)) {
        // Nothing refuses the deletion: no entity of the model has a deny rule.
        (void)ContextOperations::removeFamily(m_context, family);
        discardRecord(line, droppedBefore);
    }
}

void GedcomImporter::removeUnknownChildPedigree(const ManagedObject *child, const QString &family)
{
    // The value stays reported when the line was reported some other way (its record removed).
    const auto found = m_unknownChildPedigrees.constFind({child->primaryKey(), family});
    if (found != m_unknownChildPedigrees.cend() && *found < m_droppedLines.size() &&
        m_droppedLines.at(*found).reason == GedcomDroppedLine::Reason::UnknownValue)
        m_supersededDroppedLines.append(*found);
}

void GedcomImporter::removeSupersededDroppedLines()
{
    std::sort(m_supersededDroppedLines.begin(), m_supersededDroppedLines.end(), std::greater<>());
    m_supersededDroppedLines.erase(
        std::unique(m_supersededDroppedLines.begin(), m_supersededDroppedLines.end()),
        m_supersededDroppedLines.end());
    for (const qsizetype index : std::as_const(m_supersededDroppedLines))
        m_droppedLines.removeAt(index);
    m_supersededDroppedLines.clear();
    m_unknownChildPedigrees.clear();
}

void GedcomImporter::parseFamilyEvent(Event *event, const GedcomImporterLine &line)
{
    if (!event)
        return;
    // '1 MARR Y' only says that the event took place; any other content describes it.
    if (!line.content().isEmpty() && line.content() != u"Y")
        event->setUserDescription(continuedText(line));
    parseEventSublines(event, line);
}
