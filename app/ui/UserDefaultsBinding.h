#pragma once
// Controls bound to a user setting in both directions, for the control's life: the control shows
// the setting's effective value at once and after every change made anywhere in the program, and
// a change the user makes in the control is stored. Showing a value never writes it back, so a
// stored value the control cannot show (outside a spin box's range, no such item) stays as it is.
// The defaults object must outlive the control.

#include "platform/foundation/UserDefaults.h"

#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QSpinBox;

namespace UserDefaultsBinding {

// Calls show() now and after every change of the key's value, until the control is destroyed
// (for state that follows a setting, such as a control enabled only while another is on).
void follow(QObject *control, const QString &key, std::function<void()> show,
            UserDefaults &defaults = UserDefaults::standard());

// A Boolean setting.
void bindCheckBox(QCheckBox *box, const QString &key, UserDefaults &defaults = UserDefaults::standard());
// An integer setting, shown clamped to the box's range.
void bindSpinBox(QSpinBox *box, const QString &key, UserDefaults &defaults = UserDefaults::standard());
// An integer setting whose values are the items' data; an unknown value selects no item.
void bindComboBox(QComboBox *box, const QString &key, UserDefaults &defaults = UserDefaults::standard());
// A text setting, stored when the user ends the edit. An empty text is not stored: the field shows
// the setting again (a setting that must never be empty, such as a date format).
void bindLineEdit(QLineEdit *field, const QString &key, UserDefaults &defaults = UserDefaults::standard());
// An integer setting whose values are the buttons' ids; an unknown value checks no button.
void bindButtonGroup(QButtonGroup *group, const QString &key,
                     UserDefaults &defaults = UserDefaults::standard());

} // namespace UserDefaultsBinding
