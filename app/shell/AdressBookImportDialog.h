#pragma once
// The sheet that imports persons from the user's address book: the cards of a vCard file or of a
// folder of them (at first the desktop's contacts folder), one row per card with a first or last
// name. The user ticks the rows to import and may mark them female; Import creates one person per
// ticked row in the document's context (unsaved, as if typed in) and closes the sheet.

#include "app/shell/AdressBookPerson.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/BaseSheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

class ObjectContext;
class QAbstractTableModel;

class AdressBookImportDialog final : public BaseSheet {
    Q_OBJECT
public:
    // Asks for a vCard file or folder (folder true) on the sheet; empty when cancelled. Tests
    // answer without a dialog.
    using SourceChooser = std::function<QString(QWidget *sheet, bool folder)>;
    static void setSourceChooser(SourceChooser chooser);

    explicit AdressBookImportDialog(ObjectContext *context);
    ~AdressBookImportDialog() override;

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {560, 400}; }
    void nibDidLoad() override;

    // Lists the cards of the file or folder; an unreadable one empties the list and says why.
    void collectPersonsFromAdressBook(const QString &path);
    void chooseFile();
    void chooseFolder();
    // Creates the ticked rows' persons, then closes.
    void import();

    const std::vector<std::unique_ptr<AdressBookPerson>> &persons() const { return m_persons; }
    AquaSelectionInfoTableView *personsList() const { return m_personsList; }
    QPushButton *importButton() const { return m_importButton; }
    QLabel *sourceLabel() const { return m_sourceLabel; }
    // Tick or untick a row's choices as the list's check boxes do.
    void setImport(int row, bool import);
    void setIsFemale(int row, bool female);

private:
    ObjectContext *m_context; // not owned: the document's
    std::vector<std::unique_ptr<AdressBookPerson>> m_persons;
    QAbstractTableModel *m_model = nullptr; // a child of the sheet
    QPointer<AquaSelectionInfoTableView> m_personsList;
    QPointer<QPushButton> m_importButton;
    QPointer<QLabel> m_sourceLabel;
};
