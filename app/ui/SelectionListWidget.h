#pragma once
// The common part of the floating pickers of document objects: a search field over a table of one
// entity's objects, kept by an array controller that follows the document's changes. A double
// click on a row commits; a double click on no row (below the last, or in an empty list) commits
// nothing. Subclasses name the entity, the columns and the filter of the search text.

#include "app/ui/BaseFloatingWidget.h"
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/ArrayTableModel.h"

#include <QHash>
#include <QList>

class ManagedObject;
class ObjectContext;
class QLineEdit;
class QTableView;

class SelectionListWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit SelectionListWidget(ObjectContext *context, QObject *parent = nullptr);
    ~SelectionListWidget() override;

    // The first selected object; nullptr when nothing is selected.
    ManagedObject *selectedObject() const;
    // Applies the search field's text.
    virtual void searchFieldChanged() = 0;
    // The base's, then the search field takes the keyboard: typing at once searches.
    void showAttachedToView(QWidget *view, QSize size, int alignment) override;

    ObjectContext *context() const { return m_context; }
    ArrayController *arrayController() const { return m_arrayController; }
    QLineEdit *searchField() const { return m_searchField; }
    QTableView *tableView() const { return m_tableView; }
    ArrayTableModel *tableModel() const { return m_model; }

protected:
    // The images the header shows for columns by identifier.
    virtual QHash<QString, QString> headerImageNames() const;
    // Keeps the objects whose folded key path (cached per object) contains the field's whole text.
    void searchFieldTextInKeyPath(const QString &keyPath);
    // The entity listed when the interface is built.
    virtual QString entityName() const = 0;
    virtual QList<ArrayTableModel::Column> columns() const = 0;
    // Builds the field, the table and the controller (without content yet).
    QWidget *buildInterface() override;
    // The base's, then the content, the search and the double click.
    void nibDidLoad() override;
    // Gives the controller its content.
    virtual void prepareContent();
    // The controller of the list; a plain one unless a subclass keeps its sort order.
    virtual ArrayController *makeArrayController(QObject *parent) const;

private:
    ObjectContext *m_context;                     // not owned
    ArrayController *m_arrayController = nullptr; // owned through the Qt parent
    ArrayTableModel *m_model = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTableView *m_tableView = nullptr;
};
