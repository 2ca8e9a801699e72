#pragma once
// The source editor's list of the objects citing the source: one row per citation, read through
// the source's relationship, with the citing object's label, kind and description, the page and
// the certainty. Any object that can cite (a person, family, event, fact or medium) is added
// through the object picker; removing deletes the selected citations (never the objects); the
// citing object opens in its own editor.

#include "editing/subviews/RelationshipListSubView.h"

class ObjectSelectionWidget;
class Source;

class EditSourcePane_ObjectsWithSource final : public RelationshipListSubView {
    Q_OBJECT
public:
    EditSourcePane_ObjectsWithSource();
    ~EditSourcePane_ObjectsWithSource() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditSourcePane_ObjectsWithSource.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    ManagedObject *ownerObject() const override;

    Source *sourceObject() const;
    // The picker, nullptr before its first use.
    ObjectSelectionWidget *objectSelectionWidget() const { return m_objectSelectionWidget; }

    void addObject();
    void addDidCommit();
    void removeObject();
    void editObject();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    QWidget *buildContentView(const QString &nibName) override;
    void editSelected() override { editObject(); }

private:
    ObjectSelectionWidget *m_objectSelectionWidget = nullptr; // a child of the sub view
};
