#pragma once
// The editor of one source: its descriptive fields, its text, and the shared sub views (media,
// notes, label, change date) that find the source through the provider answers, with the list of
// the objects citing it on the right. A source cites no source, so there is no citations box.
// Titled by the source's title.

#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

class Source;

class EditSourcePane final : public ObjectEditorPane,
                             public NoteObjectProtocol,
                             public MediaObjectProtocol,
                             public ChangeDateObjectProtocol,
                             public LabelObjectProtocol {
    Q_OBJECT
public:
    explicit EditSourcePane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditSourcePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    // The source under "sourceObject" of the pane's description; nullptr when it is gone.
    static Source *sourceOfPane(const BaseFunctionPaneController *pane);

    Source *sourceObject() const;

    QString nibName() const override { return QStringLiteral("EditSourcePane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditSourcePaneV3"); }
    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("title")};
    }

    ManagedObject *objectForNote() const override;
    ManagedObject *objectForMedia() const override;
    ManagedObject *objectForChangeDate() const override;
    ManagedObject *objectForLabel() const override;

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};
