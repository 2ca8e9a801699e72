#pragma once
// The person editor's families: the families in which the person is a child (the parents), then
// those in which the person is a partner, each with its partner, marriage date and the children
// oldest first, ordered by the parsed marriage date. Below each group a row creates a new family
// with the person in the right place. A click opens the family's editor on the path; nothing
// stays selected. Rows redraw when their family's partners, names or children change.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/ui/AquaSelectionTopicTableView.h"
#include "platform/controllers/KeyPathObserver.h"

#include <QPointer>

#include <vector>

class Family;
class Person;

// The base of the rows: the family a row stands for (none) and the name drawn for a person.
class EditPersonPane_RelatedFamilies_BaseRow : public AquaSelectionTopicTableView_BaseRow {
public:
    using AquaSelectionTopicTableView_BaseRow::AquaSelectionTopicTableView_BaseRow;
    virtual Family *family() const { return nullptr; }
    // The gender icon and " name" in a 10 point font, from the left of the rectangle.
    static void drawNameWithGender(QPainter &painter, const Person *person, const QRectF &rect);

protected:
    // Redraws the table whenever one of the keys along the family changes.
    void observeFamily(Family *family, const QStringList &keyPaths);

private:
    std::vector<std::unique_ptr<KeyPathObserver>> m_observers;
};

class EditPersonPane_RelatedFamilies_ParentsRow final : public EditPersonPane_RelatedFamilies_BaseRow {
public:
    EditPersonPane_RelatedFamilies_ParentsRow(AquaSelectionTopicTableView *tableView, Family *family);
    Family *family() const override { return m_family; }
    double height() const override { return 19; }
    void drawInRect(QPainter &painter, const QRectF &rect) const override;

private:
    Family *m_family; // owned by its context
};

class EditPersonPane_RelatedFamilies_PartnersRow final : public EditPersonPane_RelatedFamilies_BaseRow {
public:
    EditPersonPane_RelatedFamilies_PartnersRow(AquaSelectionTopicTableView *tableView, Family *family,
                                               Person *hiddenPerson);
    Family *family() const override { return m_family; }
    Person *hiddenPerson() const { return m_hiddenPerson; }
    // 20 and 19 per child.
    double height() const override;
    void drawInRect(QPainter &painter, const QRectF &rect) const override;
    // The partner drawn: the man unless he is the hidden person, else the woman; nullptr for none.
    Person *partner() const;

private:
    Family *m_family;       // owned by its context
    Person *m_hiddenPerson; // the edited person
};

class EditPersonPane_RelatedFamilies_ClickableRow final : public EditPersonPane_RelatedFamilies_BaseRow {
public:
    EditPersonPane_RelatedFamilies_ClickableRow(AquaSelectionTopicTableView *tableView, QString title);
    const QString &title() const { return m_title; }
    double height() const override { return 22; }
    void drawInRect(QPainter &painter, const QRectF &rect) const override;

private:
    QString m_title;
};

class EditPersonPane_RelatedFamilies final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditPersonPane_RelatedFamilies();
    ~EditPersonPane_RelatedFamilies() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditPersonPane_RelatedFamilies.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    Person *personObject() const;
    void buildRows();
    // Acts on a click on the row: opens its family, or creates one first for an add row.
    void rowClicked(AquaSelectionTopicTableView_BaseRow *row);

    AquaSelectionTopicTableView *relatedFamiliesTableView() const { return m_relatedFamiliesTableView; }
    int addParentsRowIndex() const { return m_addParentsRowIndex; }
    int addPartnerRowIndex() const { return m_addPartnerRowIndex; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<AquaSelectionTopicTableView> m_relatedFamiliesTableView;
    int m_addParentsRowIndex = -1;
    int m_addPartnerRowIndex = -1;
    bool m_opening = false; // a click opens one family, however often the user clicks
};
