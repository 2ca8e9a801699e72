#pragma once
// Whether the document's tree is on the device: the companion compares tree names as Mac OS Roman
// bytes, so both sides are converted so, characters without a Mac OS Roman form becoming "?".

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace WayfarerTreeName {

QByteArray macRomanBytes(const QString &text);
// Any entry of the device's list matching the tree name; an empty list matches nothing.
bool isTreeOnDevice(const QString &treeName, const QStringList &availableTrees);

} // namespace WayfarerTreeName
