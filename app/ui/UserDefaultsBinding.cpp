/*
 * Ties controls to keys of a UserDefaults object. Each bind function gives follow() a closure that
 * shows the setting, which runs at once and again on changes of the key, and connects the
 * control's own signal to store the new value. The closures block the control's signals while they
 * show a value; otherwise showing would store, and storing would notify the observers again. They
 * hold the defaults by reference and the control by pointer, so the observer has to go when the
 * control does.
 */
#include "app/ui/UserDefaultsBinding.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <functional>

namespace UserDefaultsBinding {

void follow(QObject *control, const QString &key, std::function<void()> show, UserDefaults &defaults)
{
    show();
    const UserDefaults::Token token =
        defaults.observe(key, [show = std::move(show)](const QString &) { show(); });
    // Without this removal a later change of the key would call show() on a deleted control.
    QObject::connect(control, &QObject::destroyed, control,
                     [&defaults, token] { defaults.removeObserver(token); });
}

void bindCheckBox(QCheckBox *box, const QString &key, UserDefaults &defaults)
{
    follow(
        box, key,
        [box, key, &defaults] {
            const QSignalBlocker quiet(box);
            box->setChecked(defaults.boolean(key));
        },
        defaults);
    QObject::connect(box, &QCheckBox::toggled, box,
                     [key, &defaults](bool on) { defaults.setValue(key, on); });
}

void bindSpinBox(QSpinBox *box, const QString &key, UserDefaults &defaults)
{
    follow(
        box, key,
        [box, key, &defaults] {
            const QSignalBlocker quiet(box);
            // Clamped as a 64-bit number before it is narrowed: in a box from 0 to 99 a stored
            // 4294967297 shows as 99, where narrowing first would make it 1.
            box->setValue(int(std::clamp<qint64>(defaults.integer(key), box->minimum(), box->maximum())));
        },
        defaults);
    QObject::connect(box, &QSpinBox::valueChanged, box,
                     [key, &defaults](int value) { defaults.setValue(key, value); });
}

void bindComboBox(QComboBox *box, const QString &key, UserDefaults &defaults)
{
    follow(
        box, key,
        [box, key, &defaults] {
            const QSignalBlocker quiet(box);
            // findData answers -1 for a value without an item, and index -1 clears the selection.
            box->setCurrentIndex(box->findData(int(defaults.integer(key))));
        },
        defaults);
    // activated is sent for a user's choice, even of the current item, and not for setCurrentIndex
    // from code.
    QObject::connect(box, &QComboBox::activated, box, [box, key, &defaults](int index) {
        defaults.setValue(key, box->itemData(index).toInt());
    });
}

void bindLineEdit(QLineEdit *field, const QString &key, UserDefaults &defaults)
{
    // Kept in a variable because it is used twice: by the observer and to put the setting back
    // after an empty edit.
    auto show = [field, key, &defaults] {
        const QSignalBlocker quiet(field);
        field->setText(defaults.string(key));
    };
    follow(field, key, show, defaults);
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, key, show, &defaults] {
        const QString text = field->text();
        // Leaving the field also ends an edit. The comparison keeps a mere pass of the focus from
        // storing the effective value as if the user had typed it.
        if (text.isEmpty())
            show();
        else if (text != defaults.string(key))
            defaults.setValue(key, text);
    });
}

void bindButtonGroup(QButtonGroup *group, const QString &key, UserDefaults &defaults)
{
    follow(
        group, key,
        [group, key, &defaults] {
            const QSignalBlocker quiet(group);
            // Null when no button has this id; the loop then matches nothing and unchecks them
            // all.
            QAbstractButton *chosen = group->button(int(defaults.integer(key)));
            // An exclusive group cannot uncheck its last button; lift that while showing "none".
            group->setExclusive(false);
            for (QAbstractButton *button : group->buttons()) {
                // The group's blocker does not cover the buttons, which would send their own
                // toggled signals.
                const QSignalBlocker quietButton(button);
                button->setChecked(button == chosen);
            }
            group->setExclusive(true);
        },
        defaults);
    // idClicked comes from clicks and not from setChecked, so the value stored is one the user
    // picked.
    QObject::connect(group, &QButtonGroup::idClicked, group,
                     [key, &defaults](int id) { defaults.setValue(key, id); });
}

} // namespace UserDefaultsBinding
