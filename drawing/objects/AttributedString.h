#pragma once
// Rich text as a property value: Qt rich text (HTML), a type of its own so that whoever reads a
// property (the inspector's text editor) knows from the value whether it holds rich text or a
// plain string. In archives it is stored as its HTML string; a stored string read for a key whose
// default is rich text becomes rich text again.

#include <QMetaType>
#include <QString>
#include <QVariant>

struct AttributedString {
    QString html;

    bool operator==(const AttributedString &) const = default;

    static QVariant value(const QString &html);
    static bool holds(const QVariant &value);
    // The HTML of rich text, the value itself otherwise: the form a value is archived in.
    static QVariant archivedForm(const QVariant &value);
};

Q_DECLARE_METATYPE(AttributedString)

inline QVariant AttributedString::value(const QString &html)
{
    return QVariant::fromValue(AttributedString{html});
}

inline bool AttributedString::holds(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<AttributedString>();
}

inline QVariant AttributedString::archivedForm(const QVariant &value)
{
    return holds(value) ? QVariant(value.value<AttributedString>().html) : value;
}
