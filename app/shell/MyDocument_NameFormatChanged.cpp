// Every person's cached full name follows the name order setting.

#include "app/shell/MyDocument.h"

#include "model/ContextOperations.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"

#include <QDebug>

void MyDocument::registerNameFormatChangedObserver()
{
    m_nameFormatObserver =
        UserDefaults::standard().observe(nameFormatKey(), [this](const QString &) { updateNameCache(); });
}

void MyDocument::unregisterNameFormatChangedObserver()
{
    if (m_nameFormatObserver)
        UserDefaults::standard().removeObserver(m_nameFormatObserver);
    m_nameFormatObserver = 0;
}

void MyDocument::updateNameCache()
{
    if (!m_context || !m_context->store())
        return;
    if (const Result<void> updated =
            ContextOperations::updateCachedFullNamesOfAllPersons(*m_context, m_changeDateManager.get());
        !updated)
        qWarning().noquote() << updated.error();
}
