#pragma once
// The editor of one person fact: its standard info (type and value) and the shared sub views that
// find the fact through the provider answers; titled by the fact's type.

#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

class PersonFact;

class EditPersonFactPane final : public ObjectEditorPane,
                                 public NoteObjectProtocol,
                                 public SourceObjectProtocol,
                                 public MediaObjectProtocol,
                                 public ChangeDateObjectProtocol,
                                 public LabelObjectProtocol {
    Q_OBJECT
public:
    explicit EditPersonFactPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditPersonFactPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    PersonFact *personFactObject() const;

    QString nibName() const override { return QStringLiteral("EditPersonFactPane.nib"); }
    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("type")};
    }

    ManagedObject *objectForNote() const override;
    ManagedObject *objectForSource() const override;
    ManagedObject *objectForMedia() const override;
    ManagedObject *objectForChangeDate() const override;
    ManagedObject *objectForLabel() const override;

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};
