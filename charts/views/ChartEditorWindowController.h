#pragma once
// The chart editor: a window of the document in which one chart drawing is edited freely (select,
// move, resize and restyle in the inspector, insert text, connect objects, reorder, zoom), its
// pages set up and printed on one page or tiled, and exported as PNG or PDF. Closing asks for a
// name: save writes the drawing into the saved chart, discard drops the changes (and the saved
// chart itself when it was made only for this editor), cancel keeps the window open.
//
// The controller owns the layer it edits; the saved chart belongs to the document's context, the
// window to the document. A chart handed over from a pane has no saved chart until the user saves
// (the editor inserts it then, titled as typed). A saved chart has at most one editor:
// editorForSavedChart finds it. The document's page setup and printing are reached through the actions
// the program hands in (none in a window without them).

#include "app/panes/ViewForPrinting.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_set>

class ChartEditorView;
class CustomSaveSheetController;
class Drawplane;
class GraphicsBaseObject;
class GraphicsInspectorView;
class InspectorBackgroundView;
class PaneDocument;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QScrollArea;
class SavedChart;
class ScopedObserver;
class SelectionController;

class ChartEditorWindowController final : public QMainWindow, public ViewForPrinting {
    Q_OBJECT
public:
    // The document's page layout panel and print command, for the window that asks.
    struct DocumentActions {
        std::function<void(QWidget *sender)> runPageLayout;
        std::function<void(QWidget *sender)> printDocument;
    };

    static QString windowNibName() { return QStringLiteral("ChartsEditor"); }
    // The toolbar's item identifiers, left to right; "" is a flexible space, " " a space.
    static QStringList toolbarDefaultItemIdentifiers();
    // The zoom pop-up's tags.
    static const QList<int> &zoomTags();

    // The document is not owned and outlives the window (it owns it).
    ChartEditorWindowController(PaneDocument *document, std::unique_ptr<Drawplane> layer,
                                SavedChart *savedChart, DocumentActions actions = {});
    ~ChartEditorWindowController() override;

    Drawplane *drawplane() const { return m_drawplane.get(); }
    SavedChart *savedChart() const { return m_savedChart; }
    ChartEditorView *view() const { return m_view; }
    GraphicsInspectorView *inspectorView() const { return m_inspector; }
    InspectorBackgroundView *inspectorContainerView() const { return m_inspectorContainerView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    QComboBox *zoomPopUp() const { return m_zoomPopUp; }
    QAction *toolbarAction(const QString &identifier) const;
    QDialog *printOptionsWindow() const { return m_printOptionsWindow; }
    QCheckBox *printToMultiplePagesCheckbox() const { return m_printToMultiplePagesCheckbox; }
    // The naming sheet while it is open.
    CustomSaveSheetController *saveSheet() const;

    void setDeletesSavedChartIfDiscarded(bool deletes) { m_deletesSavedChartIfDiscarded = deletes; }
    bool deletesSavedChartIfDiscarded() const { return m_deletesSavedChartIfDiscarded; }
    // The name the close sheet proposes while there is no saved chart (a pane's display name).
    void setProposedTitle(const QString &title) { m_proposedTitle = title; }
    // The name the close sheet proposes: the saved chart's title, else the proposed one.
    QString savedChartTitle() const;
    // The open editor of the saved chart; nullptr for none.
    static ChartEditorWindowController *editorForSavedChart(const SavedChart *savedChart);

    // The localised "_ChartsEditorWindowTitle" with the document's name.
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // Toolbar actions.
    void bringToFront();
    void sendToBack();
    void insertText();
    bool connectObjectsEnabled() const;
    // Joins every pair of the selected objects that is not joined yet, lines excepted; refuses
    // (with a message, adding nothing) when the lines would take the layer past its object limit.
    // Answers the number of lines added.
    int connect();
    // One line from a to b unless either is missing or a line, or a line joins them already.
    bool connectObject(const std::shared_ptr<GraphicsBaseObject> &a,
                       const std::shared_ptr<GraphicsBaseObject> &b);
    void saveAsPNG();
    void saveAsPDF();
    void openPrintOptions();
    void closePrintOptions();
    void printToMultiplePagesChanged();
    void pageSetup();
    void print();
    void printInfoChanged();

    QWidget *viewForPrinting() const override;
    Pagination horizontalPagination() const override;
    Pagination verticalPagination() const override;

    // The naming sheet's answers.
    void saveChanges();
    void discardChanges();

Q_SIGNALS:
    void connectObjectsEnabledChanged(bool enabled);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void windowDidLoad();
    void buildToolbar();
    void buildPrintOptionsWindow();
    void selectionChanged();
    void closeForGood();
    void setSavedChart(SavedChart *savedChart);

    PaneDocument *m_document;
    DocumentActions m_actions;
    std::unique_ptr<Drawplane> m_drawplane;
    SavedChart *m_savedChart; // the document's context owns it
    std::unique_ptr<SelectionController> m_inspectorArrayController;
    ChartEditorView *m_view = nullptr;
    GraphicsInspectorView *m_inspector = nullptr;
    InspectorBackgroundView *m_inspectorContainerView = nullptr;
    QScrollArea *m_scrollView = nullptr;
    QComboBox *m_zoomPopUp = nullptr;
    QPointer<QDialog> m_printOptionsWindow;
    QCheckBox *m_printToMultiplePagesCheckbox = nullptr;
    QString m_proposedTitle;
    std::weak_ptr<CustomSaveSheetController> m_saveSheet;
    std::unique_ptr<ScopedObserver> m_printInfoObserver;
    bool m_deletesSavedChartIfDiscarded = false;
    bool m_closing = false;
    bool m_lastConnectEnabled = false;
};
