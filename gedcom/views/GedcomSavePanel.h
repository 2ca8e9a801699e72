#pragma once
// The save panel of the GEDCOM exports: a file dialog with an accessory view holding the date
// treatment, the file format and a line on the formats. The chosen format sets the encoding the
// writer gets and the extension a name without one is given; it starts on ".ged" in UTF-8.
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

    // The file format's item changed: the file type and encoding follow its tag (0 "ged" in Mac OS
    // Roman, 1 "uged", 2 "uged16", 3 "ged" in UTF-8; another tag changes nothing).
    void fileFormatChanged();
    void dateFormatChanged();

    bool convertDatesToGEDCOMStandard() const { return m_convertDatesToGEDCOMStandard; }
    QString requiredFileType() const { return m_requiredFileType; }
    GedcomFormat::TextEncoding encoding() const;
    // The chosen file as typed, with the format's file type added only when it has no extension.
    QString chosenPath() const;

    QComboBox *fileFormatPopUp() const { return m_fileFormatPopUp; }
    QComboBox *dateFormatPopUp() const { return m_dateFormatPopUp; }

    bool run();

private:
    QComboBox *m_fileFormatPopUp = nullptr;
    QComboBox *m_dateFormatPopUp = nullptr;
    bool m_convertDatesToGEDCOMStandard = false;
    QString m_requiredFileType;
    GedcomFormat::TextEncoding m_encoding = GedcomFormat::TextEncoding::Utf8;
};
