/*
 * Keeps a label's title and archived colour as stored values and derives from them what lists and
 * menus show. A new label gets its defaults in awakeFromInsert; later writes go through setTitle
 * and setColor, and color() decodes the stored bytes again at every read. icon() paints that
 * colour through a mask over an underlay, and valueForKey hands the picture out under a key of its
 * own. The menu for a group of objects first gathers their distinct labels and then uses the menu
 * for selected labels, which fetches, sorts and tags the labels of the context.
 */
#include "model/Label.h"

#include "model/BaseObject.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

const QString labelTitleKey = QStringLiteral("title");
const QString colorKey = QStringLiteral("color");
const QString iconKey = QStringLiteral("icon");
constexpr int iconSize = 16;

// A component in [0, 1) from the C library's generator, unseeded on purpose: the sequence of new
// label colours is the same from one launch to the next.
double randomComponent()
{
    // The divisor is 2 to the power 31, one more than the largest value random() returns:
    // 1073741824 gives 0.5 and 2147483647 stays just under 1.
    return double(::random()) / 2147483648.0;
}

} // namespace

void Label::registerLabelClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ManagedObject::registerClass<Label>(QStringLiteral("Label"));
        ManagedObject::registerKeyDependencies(QStringLiteral("Label"), iconKey, {colorKey});
    });
}

QString Label::title() const
{
    return stringForKey(labelTitleKey);
}

void Label::setTitle(const QString &title)
{
    if (const Result<void> set = setValueForKey(labelTitleKey, title); !set)
        qWarning().noquote() << "Label:" << set.error();
}

QColor Label::color() const
{
    return unarchivedColor(dataForKey(colorKey));
}

Result<void> Label::setColor(const QColor &color)
{
    // An empty archive is the sign of an invalid colour; testing it before the write leaves the
    // stored colour as it was.
    const QByteArray data = archivedColor(color);
    if (data.isEmpty())
        return Error{QStringLiteral("An invalid colour cannot be given to a label.")};
    return setValueForKey(colorKey, data);
}

QByteArray Label::archivedColor(const QColor &color)
{
    if (!color.isValid())
        return {};
    return KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(color));
}

QColor Label::unarchivedColor(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const Result<QVariant> value =
        KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSColor")});
    // The type is compared exactly because value() also converts: a QVariant holding a text such
    // as "red" would otherwise come out as a colour.
    if (!value || value->metaType() != QMetaType::fromType<QColor>())
        return {};
    return value->value<QColor>();
}

void Label::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
    // Separate statements fix the order of the three draws; as arguments of one call their order
    // would be unspecified, and the repeatable colour sequence with it.
    const double red = randomComponent();
    const double green = randomComponent();
    const double blue = randomComponent();
    const QColor color = QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
    const Result<void> title =
        setPrimitiveValueForKey(labelTitleKey, localizedString(QStringLiteral("_Label_DefaultTitle")));
    const Result<void> archived = setPrimitiveValueForKey(colorKey, archivedColor(color));
    if (!title || !archived)
        qWarning().noquote() << "Label:" << (title ? archived.error() : title.error());
}

QImage Label::icon() const
{
    const QSize size(iconSize, iconSize);
    const QRect square(QPoint(0, 0), size);
    const QColor labelColor = color();

    // The colour takes the shape and the transparency of the mask.
    QImage colored(size, QImage::Format_ARGB32_Premultiplied);
    colored.fill(Qt::transparent);
    {
        QPainter painter(&colored);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(square, Images::imageNamed(QStringLiteral("LabelColorMask.png"), size));
        // SourceIn scales the fill by the alpha already in the layer: where the mask is half
        // transparent, an opaque colour comes out half transparent too. The fill runs without a
        // valid colour as well, since the mask's own pixels would otherwise stay visible.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(square, labelColor.isValid() ? labelColor : QColor(Qt::transparent));
    }

    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(square, Images::imageNamed(QStringLiteral("LabelUnderlay.png"), size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(square, colored);
    painter.end();
    return result;
}

int Label::compare(const Label &other) const
{
    const int order = title().compare(other.title(), Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

MenuData Label::labelMenuWithManagedObjectContextAndSelectedLabels(ObjectContext &context,
                                                                   const QList<Label *> &selectedLabels,
                                                                   MenuAction action)
{
    // The count is of entries, so the list must hold each value once: {A} marks A as On, {A,
    // nullptr} marks A and the no-label item as Mixed, but A given twice would read as Mixed too.
    const MenuItemData::State mark =
        selectedLabels.size() > 1 ? MenuItemData::State::Mixed : MenuItemData::State::On;

    MenuData menu;
    menu.action = std::move(action);

    MenuItemData noLabel;
    noLabel.title = localizedString(QStringLiteral("_SharedSubView_Label_NoLabelPopUpItem"));
    noLabel.tag = -1;
    if (selectedLabels.isEmpty() || selectedLabels.contains(nullptr))
        noLabel.state = mark;
    menu.items.append(noLabel);

    MenuItemData separator;
    separator.isSeparator = true;
    separator.isEnabled = false;
    menu.items.append(separator);

    QList<Label *> labels;
    const Result<QList<ManagedObject *>> fetched =
        context.executeFetchRequest(FetchRequest(QStringLiteral("Label")));
    if (!fetched)
        qWarning().noquote() << "Label menu: labels not fetched:" << fetched.error();
    else {
        for (ManagedObject *object : *fetched) {
            if (auto *label = dynamic_cast<Label *>(object))
                labels.append(label);
        }
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label *a, const Label *b) { return a->compare(*b) < 0; });

    // Tags follow the sorted position and hold for this menu alone; starting at 1 they cannot meet
    // the -1 of the no-label item.
    int tag = 1;
    for (Label *label : labels) {
        MenuItemData item;
        item.title = label->title();
        item.tag = tag++;
        item.image = label->icon();
        item.representedObject = label;
        if (selectedLabels.contains(label))
            item.state = mark;
        menu.items.append(item);
    }
    return menu;
}

MenuData Label::labelMenuWithManagedObjectContextAndBaseObjects(ObjectContext &context,
                                                                const QList<BaseObject *> &objects,
                                                                MenuAction action)
{
    QList<Label *> values;
    for (const BaseObject *object : objects) {
        if (!object)
            continue;
        ManagedObject *assigned = object->label();
        // A label of a class other than Label cannot be shown in the menu; it counts as none.
        Label *label = dynamic_cast<Label *>(assigned);
        // Two objects labelled A and one without a label give {A, nullptr}, hence the mixed mark;
        // without this test two objects sharing A would look like two values.
        if (!values.contains(label))
            values.append(label);
    }
    return labelMenuWithManagedObjectContextAndSelectedLabels(context, values, std::move(action));
}

QVariant Label::valueForKey(const QString &key) const
{
    // The drawn picture is answered while the entity has no property of this name; a stored one
    // takes precedence.
    if (key == iconKey && !entity()->property(key))
        return QVariant::fromValue(icon());
    return ManagedObject::valueForKey(key);
}
