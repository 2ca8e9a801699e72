#pragma once
// A pop-up (QComboBox) bound to one key of one object: it shows the item whose data equals the
// key's value and follows later changes; choosing an item writes its data to the key. Without an
// object the pop-up is disabled.

class ManagedObject;
class QComboBox;
class QString;

namespace PopUpBinding {

void bind(QComboBox *popUp, ManagedObject *object, const QString &key);

} // namespace PopUpBinding
