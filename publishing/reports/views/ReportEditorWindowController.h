#pragma once
// The report editor: a window of the document showing one report user-editable, with a toolbar
// for fonts, colours, saving as HTML and printing. Closing it never closes it at once: the naming
// sheet asks, and save stores the edited HTML in the saved report (making one when there is
// none), discard drops the saved report when the editor was opened only for this edit, cancel
// keeps the window open.
//
// One editor per saved report: editorForSavedReport finds the open one, so that a second opening
// brings it to the front instead of letting two editors overwrite each other's text.

#include "app/panes/ViewForPrinting.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class CustomSaveSheetController;
class PaneDocument;
class QFontDialog;
class QColorDialog;
class ReportView;
class SavedReport;
class ScopedObserver;

class ReportEditorWindowController final : public QMainWindow, public ViewForPrinting {
    Q_OBJECT
public:
    static QString windowNibName() { return QStringLiteral("ReportEditor"); }
    // The toolbar's item identifiers, in their order (empty strings are flexible spaces).
    static QStringList toolbarItemIdentifiers();

    // The document is not owned and outlives the window (it owns it).
    ReportEditorWindowController(PaneDocument *document, const QString &html, SavedReport *savedReport);
    ~ReportEditorWindowController() override;

    // The open editor of the saved report; nullptr when there is none.
    static ReportEditorWindowController *editorForSavedReport(const SavedReport *savedReport);

    void setDeletesSavedChartIfDiscarded(bool deletes) { m_deletesSavedChartIfDiscarded = deletes; }
    bool deletesSavedChartIfDiscarded() const { return m_deletesSavedChartIfDiscarded; }
    SavedReport *savedReport() const { return m_savedReport; }
    ReportView *reportView() const { return m_reportView; }
    // The naming sheet while it is open.
    CustomSaveSheetController *saveSheet() const { return m_saveSheet.lock().get(); }
    QAction *toolbarAction(const QString &identifier) const;

    QWidget *viewForPrinting() const override;

    // Toolbar actions.
    void openFontPanel();
    void openColorPanel();
    void print();
    void saveAsHTML();
    // The open font and colour dialogs (nullptr while closed).
    QFontDialog *fontPanel() const;
    QColorDialog *colorPanel() const;

    // The naming sheet's answers.
    void saveChanges();
    void discardChanges();

    void printInfoChanged();

Q_SIGNALS:
    // After a save has stored the text and the window has gone.
    void reportSaved(SavedReport *savedReport);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolbar();
    void closeForGood();
    // Runs a command of the page's editing on the current selection.
    void execCommand(const QString &command, const QString &value);

    PaneDocument *m_document;
    SavedReport *m_savedReport; // the document's context owns it
    ReportView *m_reportView = nullptr;
    std::weak_ptr<CustomSaveSheetController> m_saveSheet;
    QPointer<QFontDialog> m_fontPanel;
    QPointer<QColorDialog> m_colorPanel;
    std::unique_ptr<ScopedObserver> m_printInfoObserver;
    bool m_deletesSavedChartIfDiscarded = false;
    bool m_closing = false;
};
