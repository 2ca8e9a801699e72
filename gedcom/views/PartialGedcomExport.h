#pragma once
// The sheet of the partial GEDCOM export: the user moves persons from the document's list to the
// export list, chooses for each whether its families as a parent go along, and exports through
// the GEDCOM save panel. The persons are handed to the writer in the order they were added, each
// once. Made through BaseSheet::create<PartialGedcomExport>(context, write); main thread only.

#include "app/ui/BaseSheet.h"
#include "gedcom/writer/GedcomExportOptions.h"
#include "platform/foundation/Result.h"

#include <QList>

#include <functional>

class GedcomSavePanel;
class ObjectContext;
class Person;
class QLineEdit;
class QTableWidget;

class PartialGedcomExport final : public BaseSheet {
    Q_OBJECT
public:
    // Writes the file the answered panel names with the persons to export, and reports a failure;
    // the opener's (the document's export command).
    using WriteFunction = std::function<Result<void>(const GedcomSavePanel &panel, QWidget *windowForSheet,
                                                     const QList<Person *> &persons)>;
    PartialGedcomExport(ObjectContext &context, WriteFunction write);

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    void nibDidLoad() override;

    void addToSelectedPersons();
    void removeFromSelectedPersons();
    // The save panel, then the export; the sheet closes after a written file.
    void exportFile();

    const QList<Person *> &availablePersons() const { return m_available; }
    const QList<PartialGedcomExportSelectedPerson> &selectedPersons() const { return m_selected; }

private:
    void showLists();
    // Hides the available persons whose names lack a typed word.
    void filterAvailablePersons();

    ObjectContext &m_context;
    WriteFunction m_write;
    QList<Person *> m_available;
    QList<PartialGedcomExportSelectedPerson> m_selected;
    QTableWidget *m_availableTable = nullptr;
    QTableWidget *m_selectedTable = nullptr;
    QLineEdit *m_searchField = nullptr;
};
