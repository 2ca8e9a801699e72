#pragma once
// Media show media, and a file or an import may hold a medium shown (through others) within
// itself. These answers walk such chains and end on every document.

#include <QList>

class BaseMedia;

namespace MediaNesting {

// Every medium the medium shows, directly or through the media it shows, each once and never
// the medium itself: linking one of these as a container of `medium` would close a cycle.
QList<BaseMedia *> mediaShownWithin(const BaseMedia &medium);

} // namespace MediaNesting
