/*
 * Finds the print styles on disk and works out which ancestor goes in which box of a sheet. A
 * folder scan gives the styles, a style's path leads to its Description, and the family tree is
 * then walked against the positions in it. Box text is built separately, from a person alone. The
 * functions share no state: what one finds reaches the next through its arguments.
 */
#include "charts/ThemedPrintStyles.h"

#include "model/Family.h"
#include "model/Person.h"
#include "platform/foundation/PropertyList.h"

#include <QDir>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace ThemedPrintStyles {

QList<Style> stylesInFolder(const QString &folder)
{
    QList<Style> styles;
    const QDir dir(folder);
    // QDir takes an empty path as the current directory, so without the isEmpty test the folders
    // there would be listed as styles.
    if (folder.isEmpty() || !dir.exists())
        return styles;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        styles.push_back({name, dir.filePath(name)});
    return styles;
}

int indexOfStyleNamed(const QList<Style> &styles, const QString &name)
{
    // The first match wins. A result of 0 does not prove a match, and an empty list gives it too,
    // so check the list before indexing with it.
    for (qsizetype i = 0; i < styles.size(); ++i) {
        if (styles[i].name == name)
            return int(i);
    }
    return 0;
}

std::optional<Description> descriptionAtPath(const QString &stylePath)
{
    const Result<QVariant> read = PropertyList::readFile(QDir(stylePath).filePath(u"Description.plist"_s));
    if (!read || read->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = read->toMap();
    Description description;
    // A missing class or picture key leaves an empty string and does not make the read fail.
    description.className = map.value(u"Class"_s).toString();
    description.size = PropertyList::sizeFromString(map.value(u"Size"_s).toString()).value_or(QSizeF());
    description.backgroundImageName = map.value(u"BackgroundImageName"_s).toString();
    for (const QVariant &entry : map.value(u"BoxPositions"_s).toList())
        description.boxPositions.push_back(PropertyList::rectFromString(entry.toString()).value_or(QRectF()));
    return description;
}

bool isKnownModuleClass(const QString &className)
{
    return className == u"AncestorThemedPrintChartModule"_s;
}

QRectF boxPosition(const Description &description, int number)
{
    if (number < 1 || number > description.boxPositions.size())
        return {};
    const QRectF stored = description.boxPositions[number - 1];
    // A stored centre of (100, 50) with size 40 x 20 gives the top-left corner (80, 40).
    return {stored.x() - stored.width() / 2, stored.y() - stored.height() / 2, stored.width(),
            stored.height()};
}

std::vector<Box> ancestorBoxes(const Description &description, const Person *startPerson)
{
    std::vector<Box> boxes;
    QSet<const Person *> path;
    // Depth is bounded by the positions: number n lies in generation log2(n), and n is at most the
    // number of positions.
    std::function<void(const Person *, qint64)> place = [&](const Person *person, qint64 number) {
        // This test must precede the narrowing to int below. With 31 positions, person 16 asks for
        // 32 and 33, and both stop here.
        if (number > description.boxPositions.size())
            return;
        const QRectF rect = boxPosition(description, int(number));
        if (rect.width() <= 0)
            return;
        boxes.push_back({int(number), rect, person});
        // The box is already stored, so a repeated person is still shown, only without ancestors.
        if (!person || path.contains(person))
            return;
        const QList<Family *> families = person->familiesWithPersonAsChild();
        if (families.isEmpty())
            return;
        path.insert(person);
        const Family *family = families.front();
        if (const Person *man = family->man())
            place(man, 2 * number);
        if (const Person *woman = family->woman())
            place(woman, 2 * number + 1);
        // The set holds just the line from the start person down to here. Taking the person out
        // again lets an ancestor shared by both parents be followed in each branch.
        path.remove(person);
    };
    place(startPerson, 1);
    return boxes;
}

BoxText boxText(const Person *person)
{
    BoxText text;
    if (!person)
        return text;
    text.name = person->fullName();
    const QString birth = person->birthDate().value_or(QString());
    const QString death = person->deathDate().value_or(QString());
    const auto withPlace = [](const QString &date, const std::optional<QString> &place) -> QString {
        return place && !place->isEmpty() ? date + u" ("_s + *place + u")"_s : date;
    };
    if (!birth.isEmpty())
        text.dates += withPlace(birth, person->birthPlace());
    // The dash needs both dates: "1900 (Bonn) - 1970", but plain "1970" for a death alone.
    if (!birth.isEmpty() && !death.isEmpty())
        text.dates += u" - "_s;
    if (!death.isEmpty())
        text.dates += withPlace(death, person->deathPlace());
    return text;
}

} // namespace ThemedPrintStyles
