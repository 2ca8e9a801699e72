#include "model/SavedView.h"

#include <QtDebug>

QDateTime SavedView::date() const
{
    return dateForKey(QStringLiteral("date"));
}

void SavedView::awakeFromInsert()
{
    if (const Result<void> set = setValueForKey(QStringLiteral("date"), QDateTime::currentDateTime()); !set)
        qWarning().noquote() << "Model:" << set.error();
    ManagedObject::awakeFromInsert();
}
