/*
 * Builds the root box of a family's chart in two passes: the children's texts are joined into one
 * content string, then the partners' boxes are made, which make their own ancestors in turn.
 * make() drives both passes and goes on to the second only with a pane and a family. The family
 * pointer is kept as given and read again in each pass.
 */
#include "charts/views/AncestorChartChildrenBox.h"

#include "charts/views/AncestorChartPane.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"

#include <algorithm>

using namespace Qt::StringLiterals;

std::shared_ptr<AncestorChartChildrenBox> AncestorChartChildrenBox::make(Drawplane *layer, Family *family,
                                                                         AncestorChartPane *pane)
{
    auto box = GraphicsBaseObject::create<AncestorChartChildrenBox>(layer, pane, family);
    box->generateContentOnly();
    if (pane && family)
        box->generateSubObjects();
    return box;
}

AncestorChartChildrenBox::AncestorChartChildrenBox(AncestorChartPane *pane, Family *family)
    : AncestorChartBox(pane, 0), m_family(family)
{
}

QStringList AncestorChartChildrenBox::archiveClasses() const
{
    QStringList classes = AncestorChartBox::archiveClasses();
    classes.prepend(u"AncestorChartChildrenBox"_s);
    return classes;
}

void AncestorChartChildrenBox::generateContent()
{
    if (!m_family)
        return;
    setBorderAndColorForTypeAccordingToTheme(Child);
    const double scale = hostPane() ? hostPane()->relativeFontScaleFactor() : 1.0;
    setPropertyValue(u"size"_s, QSizeF(200 * scale, 100));
    QList<ChildRelation *> relations = m_family->childRelations();
    // Children with a valid birth date come first, and undated ones keep the family's own order
    // because the sort is stable. Births in 1902, none and 1899 give 1899, 1902, none. Two undated
    // children compare as equal, as a strict ordering requires.
    std::stable_sort(relations.begin(), relations.end(), [](const ChildRelation *a, const ChildRelation *b) {
        const QDateTime da = a->childBirthDateAsDate();
        const QDateTime db = b->childBirthDateAsDate();
        if (da.isValid() != db.isValid())
            return da.isValid();
        return da.isValid() && da < db;
    });
    bool first = true;
    for (const ChildRelation *relation : std::as_const(relations)) {
        const Person *child = relation->child();
        if (!child)
            continue;
        if (!first)
            contentString() += styled(u"\r\r"_s, Style::Normal);
        first = false;
        appendContentForPerson(child);
    }
    // Still true when there was no relation or no relation had a child, so the box shows a text
    // instead of staying empty.
    if (first)
        contentString() += styled(localizedString(u"_AncestorChartPane_NoChildrensFound"_s), Style::Normal);
}

void AncestorChartChildrenBox::generateSubObjects()
{
    if (m_family)
        generateBoxForManAndWoman(m_family->man(), m_family->woman(), m_family);
}
