#pragma once
// What the picture, sound, video and web-link editors share: the pane that hands its medium (under
// "mediaObject") to the shared sub views and is titled by its name and the medium's title, and the
// standard-information sub view whose fields are bound to the medium. The media editors have no
// media box of their own.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "editing/ObjectEditorPane.h"
#include "editing/ObjectProtocols.h"

#include <QLineEdit>
#include <QPointer>

class BaseMedia;
class QFormLayout;
class QLineEdit;

class EditMediaPane : public ObjectEditorPane,
                      public NoteObjectProtocol,
                      public SourceObjectProtocol,
                      public ChangeDateObjectProtocol,
                      public LabelObjectProtocol,
                      public MediaRelationsObjectProtocol {
    Q_OBJECT
public:
    explicit EditMediaPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditMediaPane() override;

    BaseMedia *mediaObject() const;
    static BaseMedia *mediaInDescription(const FunctionPaneDescription &description);
    // The localised pane name, followed by the medium's title when it has one.
    static QString displayNameWithKey(const FunctionPaneDescription &description, const char *key);

    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("title")};
    }

    ManagedObject *objectForNote() const override;
    ManagedObject *objectForSource() const override;
    ManagedObject *objectForChangeDate() const override;
    ManagedObject *objectForLabel() const override;
    ManagedObject *objectForMediaRelations() const override;
    bool canUseMediaRelationAssignments() const override { return false; }

protected:
    // The layout of the picture editor with the kind's own two sub views in place of its two.
    static QList<SubViewPlace> pictureLikePlaces(const QString &standardInfo, const QString &content);
};

// The medium's title (and what a kind adds) in a form; cannot be closed, fixed height.
class EditMediaStandardInfo : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    ~EditMediaStandardInfo() override;
    static bool canClose() { return false; }
    QVariant defaultValueForKey(const QString &key) const override;

    BaseMedia *mediaObject() const;
    QLineEdit *titleField() const { return m_titleField; }

protected:
    explicit EditMediaStandardInfo(int height);
    QWidget *buildContentView(const QString &nibName) override;
    // Further rows of a kind.
    virtual void addRows(QFormLayout *form, BaseMedia *media);

private:
    int m_height;
    QPointer<QLineEdit> m_titleField;
};

// The sub view of the pane's medium: its content.
BaseMedia *paneMediaObject(const BaseFunctionPaneContainerSubViewController &subView);
