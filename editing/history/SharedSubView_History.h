#pragma once
// The historical events of the shown object's lifetime, in the person, family and event editors:
// every event of the shared history store overlapping the span the editor names (a life, a
// family's span, ten years around an event), narrowed by the categories chosen in the options
// bubble and by a search field, with the age at each event for persons. A double click opens the
// event's encyclopedia article in a browser bubble. The list follows the shown object's dates and
// every rebuild of the history store.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "platform/store/ObjectContext.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>

#include <memory>

#include "app/panes/ButtonBarButton.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ChartOptionWidget.h"
#include "editing/history/HistoryDatabaseCategorySelectorView.h"
#include "editing/history/WebBrowserWidget.h"

class ArrayTableModel;
class HistoryEvent;
class HistoryObjectProtocol;
class PreferenceSavingArrayController;

class SharedSubView_History final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    SharedSubView_History();
    ~SharedSubView_History() override;

    // Registered so that no sub view is made while the history store does not exist.
    static void registerClass();
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_History.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    // The year span [start, end] of the events listed for a pane's span: the end no later than now.
    struct Span {
        QDateTime start;
        QDateTime end;      // clamped to now
        QDateTime givenEnd; // as the pane gave it
        bool isValid() const { return start.isValid() && end.isValid(); }
    };
    static Span spanFor(const QDateTime &start, const QDateTime &end, const QDateTime &now);

    void refreshWithObject(ManagedObject *object);
    void categoriesChanged();
    void searchTextChanged(const QString &text);
    void openInBrowser();
    void openOptionsWidget();

    PreferenceSavingArrayController *historyEventsController() const { return m_historyEventsController; }
    AquaSelectionContextualTableView *historyEventsTableView() const { return m_historyEventsTableView; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    HistoryDatabaseCategorySelectorView *categorySelector() const
    {
        return m_historyDatabaseCategorySelectorView;
    }
    QLabel *rangeTextField() const { return m_rangeTextField; }
    QLineEdit *searchField() const { return m_searchField; }
    ButtonBarButton *optionsButton() const { return m_optionsButton; }
    ChartOptionWidget *optionsWidget() const { return m_chartOptionWidget; }
    WebBrowserWidget *browserWidget() const { return m_browser; }
    bool ageColumnShown() const;
    // The clock of "now" (the end of a living person's span); tests set their own.
    static void setNowForTesting(std::optional<QDateTime> now);

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    HistoryObjectProtocol *provider() const;
    void applyColumns(bool withAge);
    void observeObject(ManagedObject *object);
    void contextChanged(const ObjectContext::Changes &changes);

    PreferenceSavingArrayController *m_historyEventsController = nullptr;
    QPointer<AquaSelectionContextualTableView> m_historyEventsTableView;
    ArrayTableModel *m_tableModel = nullptr;
    ManagedObject *m_currentObject = nullptr;
    QSet<const ManagedObject *> m_observedObjects;
    QPointer<ObjectContext> m_observedContext;
    ObjectContext::Token m_observer = 0;
    quint64 m_willChangeToken = 0;
    quint64 m_didChangeToken = 0;
    QDateTime m_spanStart;
    QPointer<ButtonBarButton> m_optionsButton;
    QPointer<QLabel> m_rangeTextField;
    QPointer<QLineEdit> m_searchField;
    QPointer<HistoryDatabaseCategorySelectorView> m_historyDatabaseCategorySelectorView;
    QPointer<ChartOptionWidget> m_chartOptionWidget;
    QPointer<WebBrowserWidget> m_browser;
    bool m_ageShown = true;
};
