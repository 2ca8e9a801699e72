#pragma once
// The editor of one person event: its standard info (type, date, place, country) and the shared
// sub views that find the event through the provider answers; titled by the event's type.

#include "editing/EventEditorPane.h"

class PersonEvent;

class EditPersonEventPane final : public EventEditorPane {
    Q_OBJECT
public:
    explicit EditPersonEventPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditPersonEventPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    PersonEvent *personEventObject() const;

    QString nibName() const override { return QStringLiteral("EditPersonEventPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditPersonEventPaneV2"); }
};
