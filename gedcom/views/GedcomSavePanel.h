#pragma once
// The save panel of the GEDCOM exports: a file dialog with an accessory view holding the date
// treatment, the file format and a line on the formats. The chosen format sets the required file
// type ("uged" first) and with it the encoding the writer gets.
//
// run() shows the panel window-modal and answers whether the user chose a file; tests replace the
// runner so they fill the panel as a user would without a modal loop. Main thread only.

#include "gedcom/GedcomFormat.h"

#include <QFileDialog>

#include <functional>

class QComboBox;

class GedcomSavePanel final : public QFileDialog {
    Q_OBJECT
public:
    using Runner = std::function<bool(GedcomSavePanel &panel)>;
    // nullptr restores the modal run.
    static void setRunner(Runner runner);

    explicit GedcomSavePanel(QWidget *parent);

    // The file format's item changed: the required file type follows its tag (0 "ged", 1 "uged",
    // 2 "uged16"; another tag changes nothing).
    void fileFormatChanged();
    void dateFormatChanged();

    bool convertDatesToGEDCOMStandard() const { return m_convertDatesToGEDCOMStandard; }
    QString requiredFileType() const { return m_requiredFileType; }
    GedcomFormat::TextEncoding encoding() const;
    // The chosen file, with the required file type added when it has no extension of the three.
    QString chosenPath() const;

    QComboBox *fileFormatPopUp() const { return m_fileFormatPopUp; }
    QComboBox *dateFormatPopUp() const { return m_dateFormatPopUp; }

    bool run();

private:
    QComboBox *m_fileFormatPopUp = nullptr;
    QComboBox *m_dateFormatPopUp = nullptr;
    bool m_convertDatesToGEDCOMStandard = false;
    QString m_requiredFileType;
};
