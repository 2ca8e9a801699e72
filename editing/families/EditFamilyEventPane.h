#pragma once
// The editor of one family event (marriage, divorce …): its standard info and the shared sub views
// that find the event through the provider answers; titled by the event's type. Its layout is kept
// under a saving name of its own, apart from the person event editor's.

#include "editing/EventEditorPane.h"

class FamilyEvent;

class EditFamilyEventPane final : public EventEditorPane {
    Q_OBJECT
public:
    explicit EditFamilyEventPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditFamilyEventPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    FamilyEvent *familyEventObject() const;

    QString nibName() const override { return QStringLiteral("EditFamilyEventPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditPersonEventPaneV3"); }
};
