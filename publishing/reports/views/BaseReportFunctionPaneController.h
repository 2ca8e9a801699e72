#pragma once
// The base of the report panes: a report view as the pane's content, the report regenerated on
// every change of an option, of the event selection or of the history selection, and three
// buttons in the bottom bar: edit the report in the report editor, keep it in the document under
// a name, save it as an HTML file. A pane names its interface, options and defaults, and builds
// its report in rebuild.
//
// Options are pane preferences: the controls of the options view read and write them through the
// pane (valueForKey, setValueForKey), so the defaults of defaultValueForKey apply until the user
// changes one.

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"

#include <QPointer>

#include <memory>

class BaseReportGenerator;
class ObjectContext;
class CustomSaveSheetController;
class QFormLayout;
class ReportView;
class SavedReport;

class BaseReportFunctionPaneController : public BaseOptionsAndFontsFunctionPaneController {
    Q_OBJECT
public:
    explicit BaseReportFunctionPaneController(std::shared_ptr<FunctionPaneDescription> description);
    ~BaseReportFunctionPaneController() override;

    ReportView *reportView() const;

    void nibDidLoad() override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    void eventSelectorChanged() override;
    void historyCategorySelectorChanged() override;
    // Nothing here; each pane generates its report.
    virtual void rebuild();
    bool outerScrollViewForPane() const override { return false; }
    QWidget *viewForPrinting() const override;
    QWidget *mainContentView() const override;
    void populateBottomButtonBar(ButtonBar *bar) override;

    // A new saved report for the editor (deleted again when the editor is discarded).
    void editReport();
    // The naming sheet; its save keeps the report under the typed name.
    void saveReport();
    void saveChanges();

    ButtonBarButton *editReportButton() const { return m_editReportButton; }
    ButtonBarButton *saveReportButton() const { return m_saveReportButton; }
    ButtonBarButton *saveAsHTMLReportButton() const { return m_saveAsHTMLReportButton; }
    // The naming sheet while it is open.
    CustomSaveSheetController *saveSheet() const { return m_saveSheet.lock().get(); }

    // The display name of this pane's description.
    QString paneDisplayName() const;

protected:
    // The report view, an options view filled by addOptions, and the event selector where the
    // pane asks for it.
    QWidget *buildInterface(const QString &nibName) override;
    // Adds the pane's option controls to the form of its options view; none in the base.
    virtual void addOptions(QFormLayout *form);
    // Whether the options hold the event selector, which then starts with every event type.
    virtual bool usesEventSelector() const { return false; }
    // Whether the options hold the history-category selector beside it.
    virtual bool usesHistorySelector() const { return false; }

    // Option controls bound to pane preferences.
    void addCheckBox(QFormLayout *form, const QString &key, const QString &titleKey);
    void addSpinBox(QFormLayout *form, const QString &key, const QString &titleKey, int minimum, int maximum);
    void addPopUp(QFormLayout *form, const QString &key, const QString &titleKey,
                  const QStringList &itemKeys);

    // The description's options: each key's value read through the pane.
    QVariantMap optionValues(const QStringList &keys) const;
    // Generates the page and shows it with the generator's store.
    void showReport(BaseReportGenerator &generator, const QVariantMap &description);
    ObjectContext *reportContext() const;

private:
    void insertSavedReport(const QString &title, const QString &html,
                           const std::function<void(SavedReport *)> &then);

    QPointer<ReportView> m_reportView; // the pane's content
    QPointer<ButtonBarButton> m_editReportButton;
    QPointer<ButtonBarButton> m_saveReportButton;
    QPointer<ButtonBarButton> m_saveAsHTMLReportButton;
    std::weak_ptr<CustomSaveSheetController> m_saveSheet;
    bool m_interfaceReady = false;
};
