/*
 * Makes one person's box and, from it, the boxes of the person's parents, generation by
 * generation. make() writes the content, enters the person in the pane's path, lets
 * generateSubObjects() make the parents and takes the person off again, so the pane knows the way
 * from the root at each step. Once made, the box also sets the style of its connection lines and
 * offers the buttons that open other panes or number the ancestors.
 */
#include "charts/views/AncestorChartPersonBox.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "charts/views/AncestorChartPane.h"
#include "charts/views/ChartBoxOptionsWidget.h"
#include "charts/views/ChartLine.h"
#include "model/ChildRelation.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/KekuleNumberGenerator.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QPushButton>
#include <QtDebug>

using namespace Qt::StringLiterals;

std::shared_ptr<AncestorChartPersonBox> AncestorChartPersonBox::make(Drawplane *layer, Person *person,
                                                                     Family *family, int level,
                                                                     AncestorChartPane *pane)
{
    auto box = GraphicsBaseObject::create<AncestorChartPersonBox>(layer, pane, person, family, level);
    // The pane fits the heights of all its boxes at once.
    box->generateContentOnly();
    if (pane && pane->valueForKey(u"markDeadPersons"_s).toInt() != 0 && person)
        box->setPropertyValue(u"markedAsDead"_s, person->isLiving() ? 0 : 1);
    if (pane && person) {
        // The two calls must stay a pair around generateSubObjects(). Without the second, the
        // person could not appear again on another branch; without the first, a loop in the data
        // would repeat until the generations ran out.
        pane->enterPerson(person);
        box->generateSubObjects();
        pane->leavePerson(person);
    }
    return box;
}

AncestorChartPersonBox::AncestorChartPersonBox(AncestorChartPane *pane, Person *person, Family *family,
                                               int level)
    : AncestorChartBox(pane, level), m_person(person), m_family(family)
{
}

QStringList AncestorChartPersonBox::archiveClasses() const
{
    QStringList classes = AncestorChartBox::archiveClasses();
    classes.prepend(u"AncestorChartPersonBox"_s);
    return classes;
}

void AncestorChartPersonBox::generateContent()
{
    if (!m_person)
        return;
    const bool woman = m_person->isFemale();
    setBorderAndColorForTypeAccordingToTheme(woman ? Woman : Man);
    const double scale = hostPane() ? hostPane()->relativeFontScaleFactor() : 1.0;
    // The width follows the base font, 200 at a factor of 1 and 300 at 1.5. The height is only a
    // start, as the pane fits it later.
    setPropertyValue(u"size"_s, QSizeF(200 * scale, 60));
    appendContentForPerson(m_person, woman ? m_family : nullptr);
}

void AncestorChartPersonBox::generateSubObjects()
{
    // Levels count from 0 at the root. With a generations count of 2, boxes at levels 0 and 1 may
    // make parents, and a box at level 2 stops here.
    AncestorChartPane *pane = ancestorPane();
    if (!pane || !m_person || level() >= pane->generationsCount())
        return;
    // A person can be a child in more than one family, and each family adds its own pair, so a box
    // may end up with more than two parents.
    for (Family *family : m_person->familiesWithPersonAsChild())
        generateBoxForManAndWoman(family->man(), family->woman(), family);
}

void AncestorChartPersonBox::setConnectionLineParameters(ChartLine &line, AncestorChartBox &box,
                                                         Family *family)
{
    // The base class sets the line up first, so that the style chosen below is not overwritten.
    // The relation is that of this box's person as a child of the family: type 1 gets line style
    // 1, and other types keep what the base class set.
    AncestorChartBox::setConnectionLineParameters(line, box, family);
    if (!family || !m_person)
        return;
    if (const ChildRelation *relation = family->childRelationForChild(m_person);
        relation && relation->relationType() == 1)
        line.setPropertyValue(u"lineStyle"_s, 1);
}

void AncestorChartPersonBox::generateWidget(ChartBoxOptionsWidget &widget)
{
    struct Command {
        const char *title;
        const char *icon;
        const char *pane;
    };
    static constexpr Command jumps[] = {
        {"_AncestorChartPane_JumpTopPersonsAncestorChart", "AncestorChartListIcon.png", "AncestorChartPane"},
        {"_AncestorChartPane_JumpToPersonsFamilyChartPane", "FamilyChartListIcon.png", "FamilyChartPane"},
        {"_AncestorChartPane_JumpToPersonsDescendantChartPane", "DescendantChartListIcon.png",
         "DescendantChartPane"},
        {"_AncestorChartPane_JumpToPersonsFanChartPane", "FanChartListIcon.png", "FanChartPane"},
    };
    const auto add = [this, &widget](const Command &command) {
        // The action holds its own copy of the name. The Command given for the edit pane below is
        // a temporary, gone long before the button is clicked.
        const QString pane = QString::fromLatin1(command.pane);
        addPaneCommand(widget, command.title, command.icon, pane, [this, pane] { jumpToPane(pane); });
    };
    for (const Command &command : jumps)
        add(command);
    widget.insertSpacing(10);
    add({"_AncestorChartPane_JumpTopPersonsEditPane", "EditPersonListIcon.png", "EditPersonPane"});
    widget.insertSpacing(10);
    QPushButton *kekule = widget.addButtonWithTitle(localizedString(u"_AncestorChartPane_GenerateKekule"_s),
                                                    Images::imageNamed(u"CalculateKekuleButton.png"_s),
                                                    [this] { generateKekule(); });
    kekule->setObjectName(u"GenerateKekule"_s);
}

void AncestorChartPersonBox::jumpToPane(const QString &paneName)
{
    openPaneWithObject(paneName, u"personObject"_s, m_person);
}

void AncestorChartPersonBox::generateKekule()
{
    // The numbering starts from the person, so no family is passed. A box without a person has
    // nothing to number and only closes its open options, if there are some.
    if (m_person)
        generateKekuleForFamilyOrPerson(nullptr, m_person);
    else if (widget())
        widget()->close();
}
