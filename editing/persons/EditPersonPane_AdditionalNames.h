#pragma once
// The person's additional names (maiden name, married name …), edited in place: add leaves the new
// empty name unselected, remove deletes the first selected name without asking.

#include "editing/subviews/RelationshipListSubView.h"

class EditPersonPane_AdditionalNames final : public RelationshipListSubView {
    Q_OBJECT
public:
    EditPersonPane_AdditionalNames();
    ~EditPersonPane_AdditionalNames() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditPersonPane_AdditionalNames.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    void addAdditionalName();
    void removeAdditionalName();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    QWidget *buildContentView(const QString &nibName) override;
};
