#pragma once
// The label editor: a sheet over the document window listing the document's labels, whose titles
// are edited in place and whose colours are chosen from the colour column; labels are added and
// removed (objects carrying a removed label lose it). After every add, remove and edit and when it
// closes it posts "LabelsChanged", so that every label box shows the labels as they are.
//
// Made through BaseSheet::create<EditLabelsSheet>(context); the document outlives the sheet.

#include "app/ui/BaseSheet.h"

#include <QColor>
#include <QPointer>

#include <functional>

class ArrayController;
class ArrayTableModel;
class ObjectContext;
#include <QPushButton>
#include <QTableView>

class EditLabelsSheet final : public BaseSheet {
    Q_OBJECT
public:
    // Asks the user for a colour, starting from the given one; an invalid colour for none. Tests
    // answer instead of the colour dialog; an empty function puts the dialog back.
    using ColorChooser = std::function<QColor(QWidget *parent, const QColor &initial)>;
    static void setColorChooser(ColorChooser chooser);

    explicit EditLabelsSheet(ObjectContext *context);
    ~EditLabelsSheet() override;

    // Opens a new label editor on the window for the context's document.
    static bool openEditLabelsSheet(ObjectContext *context, QWidget *window);

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    void nibDidLoad() override;
    void close() override;

    void add();
    void remove();
    // Lets the user choose the colour of the label in the row.
    void chooseColorOfRow(int row);

    ArrayController *labelsArrayController() const { return m_labelsArrayController; }
    QTableView *labelsTableView() const { return m_labelsTableView; }
    QPushButton *removeButton() const { return m_removeButton; }

private:
    void labelsChanged();

    ObjectContext *m_context;                           // the document's; not owned
    ArrayController *m_labelsArrayController = nullptr; // a child of the sheet
    ArrayTableModel *m_tableModel = nullptr;            // a child of the sheet
    QPointer<QTableView> m_labelsTableView;
    QPointer<QPushButton> m_removeButton;
};
