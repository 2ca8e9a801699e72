#pragma once
// The styles of the themed printing chart and the sheet one of them lays out, widget-free. A style
// is a folder whose name is also the string key of its title; its "Description.plist" names the
// module class that lays the sheet out ("Class"), the design size ("Size"), the background picture
// ("BackgroundImageName") and the boxes, entry n - 1 the box of Ahnentafel number n ("BoxPositions",
// each the box's centre and size). The styles are listed in name order, and a stored choice is a
// style's name, so that a new style moves no other one.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Person;

namespace ThemedPrintStyles {

struct Style {
    QString name; // the folder's name: the title's string key and what the choice stores
    QString path;
};

// The style folders in the folder, sorted by name; empty for a missing or empty folder.
QList<Style> stylesInFolder(const QString &folder);
// The index of the style of that name; 0 (the first) when there is none of that name.
int indexOfStyleNamed(const QList<Style> &styles, const QString &name);

struct Description {
    QString className;
    QSizeF size;
    QString backgroundImageName;
    QList<QRectF> boxPositions; // as stored: centre and size
};

// The description of the style folder; nullopt when "Description.plist" cannot be read as a
// dictionary. Entries that do not parse are kept as empty rectangles, so that the numbers after
// them keep their places.
std::optional<Description> descriptionAtPath(const QString &stylePath);

// The module classes a description may name.
bool isKnownModuleClass(const QString &className);

// The box of Ahnentafel number n with its top-left corner; empty for a number below 1 or past the
// positions.
QRectF boxPosition(const Description &description, int number);

struct Box {
    int number;
    QRectF rect;
    const Person *person; // nullptr for a box without a person (a start person of none)
};

// The start person at 1 and the ancestors by Ahnentafel number (the father of n at 2n, the mother
// at 2n + 1, through the first family the person is a child of), depth first, as far as the style
// has positions: a position of no width ends that line. A person met again on the way down is not
// followed a second time, so that a loop in the data ends.
std::vector<Box> ancestorBoxes(const Description &description, const Person *startPerson);

// The box's text: the name on its own line, then a blank line and "birth (place) - death (place)"
// as far as there are dates; a place never without its date.
struct BoxText {
    QString name;
    QString dates; // empty when neither date is there
};
BoxText boxText(const Person *person);

} // namespace ThemedPrintStyles
