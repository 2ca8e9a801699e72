/*
 * Couples a combo box to a ValueBinding on the given key: one closure carries the value into the
 * box, a second writes the user's choice back and has each bound object's context process its
 * pending changes.
 */
#include "editing/PopUpBinding.h"

#include "platform/controllers/ValueBinding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QComboBox>
#include <QDebug>

void PopUpBinding::bind(QComboBox *popUp, ManagedObject *object, const QString &key)
{
    if (!object) {
        popUp->setEnabled(false);
        return;
    }
    auto *binding = new ValueBinding(popUp);
    binding->bindToObject(object, key);
    const auto show = [popUp, binding] {
        const QVariant value = binding->value();
        int index = -1;
        // An unset or non-numeric value reads as 0 and so picks the first item whose data reads as
        // 0; without a match the index stays -1 and nothing is selected.
        for (int i = 0; i < popUp->count(); ++i) {
            if (popUp->itemData(i).toLongLong() == value.toLongLong()) {
                index = i;
                break;
            }
        }
        popUp->setCurrentIndex(index);
    };
    QObject::connect(binding, &ValueBinding::valueChanged, popUp, show);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex call above
    // never writes back.
    QObject::connect(popUp, &QComboBox::activated, binding, [popUp, binding](int index) {
        if (index < 0)
            return;
        if (const Result<void> set = binding->setValue(popUp->itemData(index)); !set)
            qWarning().noquote() << "Pop-up choice not stored:" << set.error();
        for (ManagedObject *bound : binding->objects()) {
            if (bound->context())
                bound->context()->processPendingChanges();
        }
    });
    show();
}
