#pragma once
// A source record (a register, a book, a certificate), kept once per document and cited by any
// number of persons, families, events, facts and media through citations (SourceRelation). It has
// notes, media and a label but cites no sources itself. Owned by its context; deleting it deletes
// its citations, never the citing objects.

#include "model/MediaContainer.h"

#include "platform/foundation/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

class SourceContainer;
class SourceRelation;

class Source final : public MediaContainer {
public:
    // Stored keys, all free text; `date` is read by the date parser on demand (dateAsDate).
    QString title() const;
    void setTitle(const QString &title);
    QString abbreviation() const;
    void setAbbreviation(const QString &abbreviation);
    QString author() const;
    void setAuthor(const QString &author);
    QString agency() const;
    void setAgency(const QString &agency);
    QString publication() const;
    void setPublication(const QString &publication);
    QString date() const;
    void setDate(const QString &date);
    QString place() const;
    void setPlace(const QString &place);
    QString referenceNumber() const;
    void setReferenceNumber(const QString &referenceNumber);
    QString referenceType() const;
    void setReferenceType(const QString &referenceType);
    QString text() const;
    void setText(const QString &text);

    // The citations of this source, in creation order.
    QList<SourceRelation *> sourceRelations() const;

    // The citation of the source by the object: the existing one when the object cites the source
    // already (nothing changes), else a new one with the model's default page and certainty. Fails,
    // changing nothing, for a nullptr, deleted or foreign object and for a deleted source.
    Result<SourceRelation *> addObjectToSource(SourceContainer *object);
    // Deletes every citation of the source by the object; nothing when it cites none. Fails,
    // changing nothing, for a nullptr object and for a deleted source.
    Result<void> removeObjectFromSource(SourceContainer *object);
    // The number of citations as decimal text, for list columns.
    QString objectsCount() const;
    // The number of citations, for sorting.
    qint64 objectsCountAsNumber() const;
    // The parsed `date`; invalid when there is none or it cannot be read.
    QDateTime dateAsDate() const;
    // Clears a key: "certainty" stores 0, any other key stores nil. Fails, changing nothing, for a
    // key the entity does not have (this model's sources keep no certainty of their own) and for a
    // deleted source.
    Result<void> setNilValueForKey(const QString &key);

    // "_ObjectDescription_Source" with the title (the empty text when untitled).
    QString objectDescription() const override;
    QImage objectIcon() const override;
    // "EditSourcePane" holding the source under "sourceObject".
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    QString stringForSearching() const override;
    std::optional<QString> dateStringForSearching() const override;
    // Not empty with any descriptive text (the free `text` does not count), with two or more
    // citations, or with media, notes or a label.
    bool isEmpty() const override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
