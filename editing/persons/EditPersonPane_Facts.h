#pragma once
// The person's facts: add (the lowest fact type the person lacks), remove (asking when the fact
// holds a value), open in the fact editor with back and forward among the facts by type, label.

#include "editing/subviews/RelationshipListSubView.h"

class EditPersonPane_Facts final : public RelationshipListSubView {
    Q_OBJECT
public:
    EditPersonPane_Facts();
    ~EditPersonPane_Facts() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditPersonPane_Facts.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    void addFact();
    void removeFact();
    void editFact();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    void editSelected() override { editFact(); }
    QWidget *buildContentView(const QString &nibName) override;
};
