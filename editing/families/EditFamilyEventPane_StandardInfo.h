#pragma once
// The family event editor's own fields: type (of the family event kinds), date, place, country and
// the coordinate look-up, as in the person event editor but 230 points high.

#include "editing/persons/EditPersonEventPane_StandardInfo.h"

class FamilyEvent;

class EditFamilyEventPane_StandardInfo final : public EditPersonEventPane_StandardInfo {
    Q_OBJECT
public:
    EditFamilyEventPane_StandardInfo();
    ~EditFamilyEventPane_StandardInfo() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditFamilyEventPane_StandardInfo.nib"); }

    FamilyEvent *familyEventObject() const;
};
