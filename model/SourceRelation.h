#pragma once
// A citation: links one source to one citing object (a SourceContainer) with the page cited and a
// certainty level 0 to 3. A BaseObject, so it has dates and a label; it is never an empty entry.
// Owned by its context; it goes with its source and with its citing object when either is deleted.

#include "model/BaseObject.h"
#include "model/MenuItemData.h"

#include "platform/foundation/Result.h"

#include <QList>
#include <QString>

class Source;
class SourceContainer;

class SourceRelation final : public BaseObject {
public:
    // Stored certainty values, also the tags of the certainty menu.
    enum Certainty { Unreliable = 0, Questionable = 1, SecondHand = 2, FirstHand = 3 };

    // The localized title of a certainty level; empty for a value outside 0 to 3.
    static QString certaintyTitle(int certainty);
    // Four items, Unreliable to first-hand, each titled by its localized text and tagged with its
    // value, for the certainty pop-up of a citation.
    static QList<MenuItemData> certaintyLevelsMenu();

    // Stored keys.
    QString page() const;
    void setPage(const QString &page);
    // 0 (unreliable) when no certainty was ever set.
    int certainty() const;
    // Whether a certainty was set at all: "unreliable" is a judgement, not the lack of one.
    bool hasCertainty() const;
    // Refuses, changing nothing, a value outside 0 to 3 and a deleted citation.
    Result<void> setCertainty(int certainty);
    // The cited source; nullptr when it has none.
    Source *source() const;
    // The citing object; nullptr when it has none.
    SourceContainer *sourceContainer() const;

    bool isEmpty() const override;
};
