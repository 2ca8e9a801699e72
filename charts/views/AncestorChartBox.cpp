/*
 * Grows an ancestor chart by one generation: a box creates the boxes of the parents, puts them on
 * its layer, keeps them as sub-objects and draws lines to them. The couple's step runs the
 * single-person step twice and may then join the two new boxes. Pane options are read as each line
 * is made.
 */
#include "charts/views/AncestorChartBox.h"

#include "charts/views/AncestorChartPane.h"
#include "charts/views/AncestorChartPersonBox.h"
#include "charts/views/ChartLine.h"
#include "drawing/objects/Drawplane.h"

using namespace Qt::StringLiterals;

AncestorChartBox::AncestorChartBox(AncestorChartPane *pane, int level) : ChartBox(pane), m_level(level) {}

AncestorChartPane *AncestorChartBox::ancestorPane() const
{
    // Null when the host is not an AncestorChartPane, so callers test the result.
    return qobject_cast<AncestorChartPane *>(hostPane());
}

QStringList AncestorChartBox::archiveClasses() const
{
    QStringList classes = ChartBox::archiveClasses();
    classes.prepend(u"AncestorChartBox"_s);
    return classes;
}

std::shared_ptr<AncestorChartPersonBox> AncestorChartBox::generateBoxForPerson(Person *person, Family *family)
{
    AncestorChartPane *pane = ancestorPane();
    if (!person || !pane || !pane->mayMakeBoxForPerson(person))
        return nullptr;
    Drawplane *layer = hostDrawplane();
    auto box = AncestorChartPersonBox::make(layer, person, family, m_level + 1, pane);
    // Without a layer the box is still kept as a sub-object and returned.
    if (layer)
        layer->addGraphicsObject(box);
    m_subObjects.push_back(box);
    if (const std::shared_ptr<ChartLine> line = connectWithBox(box))
        setConnectionLineParameters(*line, *box, family);
    return box;
}

void AncestorChartBox::generateBoxForManAndWoman(Person *man, Person *woman, Family *family)
{
    // Both boxes are made before the early return, so a lone parent still gets a box; only the
    // joining line needs both.
    const auto manBox = generateBoxForPerson(man, family);
    const auto womanBox = generateBoxForPerson(woman, family);
    AncestorChartPane *pane = ancestorPane();
    if (!pane || !manBox || !womanBox || pane->valueForKey(u"showParentsConnection"_s).toInt() == 0)
        return;
    const std::shared_ptr<ChartLine> line = manBox->connectWithBox(womanBox);
    line->setPropertyValue(u"lineStyle"_s, 1);
    // Theme 2 keeps the colour the line came with.
    if (pane->valueForKey(u"theme"_s).toInt() != 2)
        line->setPropertyValue(u"color"_s, QColor(Qt::gray));
}

void AncestorChartBox::setConnectionLineParameters(ChartLine &line, AncestorChartBox &, Family *)
{
    if (AncestorChartPane *pane = ancestorPane(); pane && pane->valueForKey(u"showArrows"_s).toInt() != 0)
        line.setPropertyValue(u"arrowEnd"_s, 1);
}
