#pragma once
// A relative found by the kinship engine: the person (owned by the document's context), the
// shortest relationship path found to it, and the generator that found it (not owned), whose
// language names the relationship.
//
// Names come from the resource "KinshipReportKeyMappingTable.txt", a property-list dictionary of
// relationship paths (either string form) to keys of the "KinshipReport" string table, read once
// per process. A path the table lacks is named by genericKinshipKey, so that no relative goes
// unlisted; without a readable table every relative gets that name.

#include "publishing/reports/KinshipReportPath.h"

#include <QHash>
#include <QString>

class BaseReportGenerator;
class Person;

class KinshipReportEntry final {
public:
    KinshipReportEntry(Person *person, KinshipReportPath path, const BaseReportGenerator *generator);

    Person *person() const { return m_person; }
    const BaseReportGenerator *generator() const { return m_generator; }
    const KinshipReportPath &path() const { return m_path; }
    void setPath(const KinshipReportPath &path);

    // The table's key of the string form, else of the generalised form, else genericKinshipKey.
    const QString &kinshipKey() const;
    // The text of the key in the generator's language; "NOT LOCALIZED: <key>" when it has none.
    QString localizedKinshipString() const;
    // False for any partner step, step or adoptive relation; half relations are by blood.
    bool isBloodRelated() const;

    static QString genericKinshipKey();
    // The mapping table (empty when the resource is missing or unreadable).
    static const QHash<QString, QString> &mappingTable();
    // The text of a "KinshipReport" key in a language (empty for the running one), falling back to
    // the running language and then English; the key itself when no table has it.
    static QString kinshipText(const QString &key, const QString &localizationIdentifier);

private:
    Person *m_person;
    KinshipReportPath m_path;
    const BaseReportGenerator *m_generator;
    mutable QString m_cachedKey;
};
