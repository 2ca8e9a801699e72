#include "model/Label.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QtDebug>

#include <cstdlib>
#include <mutex>

namespace {

const QString titleKey = QStringLiteral("title");
const QString colorKey = QStringLiteral("color");

// A component in [0, 1) from the C library's generator, unseeded on purpose: the sequence of new
// label colours is the same from one launch to the next.
double randomComponent()
{
    return double(::random()) / 2147483648.0;
}

} // namespace

void Label::registerLabelClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ManagedObject::registerClass<Label>(QStringLiteral("Label")); });
}

QString Label::title() const
{
    return stringForKey(titleKey);
}

void Label::setTitle(const QString &title)
{
    if (const Result<void> set = setValueForKey(titleKey, title); !set)
        qWarning().noquote() << "Label:" << set.error();
}

QColor Label::color() const
{
    return unarchivedColor(dataForKey(colorKey));
}

Result<void> Label::setColor(const QColor &color)
{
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
    if (!value || value->metaType() != QMetaType::fromType<QColor>())
        return {};
    return value->value<QColor>();
}

void Label::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
    const double red = randomComponent();
    const double green = randomComponent();
    const double blue = randomComponent();
    const QColor color = QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
    const Result<void> title =
        setPrimitiveValueForKey(titleKey, localizedString(QStringLiteral("_Label_DefaultTitle")));
    const Result<void> archived = setPrimitiveValueForKey(colorKey, archivedColor(color));
    if (!title || !archived)
        qWarning().noquote() << "Label:" << (title ? archived.error() : title.error());
}
