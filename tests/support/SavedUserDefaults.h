#pragma once
// The user settings as a test found them, put back when it ends: panes store their layout (boxes
// opened or closed, column widths, chosen tabs) as the user leaves them, and one test's leftovers
// would otherwise decide what the next one sees.

#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>

class SavedUserDefaults {
public:
    SavedUserDefaults() : m_saved(UserDefaults::standard().dictionaryRepresentation()) {}

    void restore() const
    {
        UserDefaults &defaults = UserDefaults::standard();
        const QVariantMap now = defaults.dictionaryRepresentation();
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (!m_saved.contains(it.key()))
                defaults.removeValue(it.key());
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            if (now.value(it.key()) != it.value())
                defaults.setValue(it.key(), it.value());
    }

private:
    QVariantMap m_saved;
};
