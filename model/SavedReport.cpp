#include "model/SavedReport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QtDebug>

namespace {

const QString reportTitleKey = QStringLiteral("title");
const QString htmlKey = QStringLiteral("attributedStringData");
const QString dataProviderKey = QStringLiteral("dataProviderData");

} // namespace

QString SavedReport::title() const
{
    return stringForKey(reportTitleKey);
}

void SavedReport::setTitle(const QString &title)
{
    if (const Result<void> set = setValueForKey(reportTitleKey, title); !set)
        qWarning().noquote() << "Model:" << set.error();
}

QByteArray SavedReport::dataProviderData() const
{
    return dataForKey(dataProviderKey);
}

void SavedReport::setDataProviderData(const QByteArray &data)
{
    if (const Result<void> set =
            setValueForKey(dataProviderKey, data.isEmpty() ? QVariant() : QVariant(data));
        !set)
        qWarning().noquote() << "Model:" << set.error();
}

QString SavedReport::htmlString() const
{
    const QByteArray data = dataForKey(htmlKey);
    if (data.isEmpty())
        return {};
    const Result<QVariant> text = KeyedUnarchiver::unarchiveObjectWithData(data);
    if (!text) {
        qWarning().noquote() << "Saved report text not read:" << text.error();
        return {};
    }
    if (text->typeId() != QMetaType::QString)
        return {};
    return text->toString();
}

void SavedReport::setHTMLString(const QString &html)
{
    Result<QByteArray> archived = KeyedArchiver::archive(html);
    if (!archived) {
        qWarning().noquote() << "Saved report text not archived:" << archived.error();
        return;
    }
    if (const Result<void> set = setValueForKey(htmlKey, *archived); !set)
        qWarning().noquote() << "Model:" << set.error();
}
