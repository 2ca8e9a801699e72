#pragma once
// The sidebar's search: persons, families and sources of the document found by words, dates and a
// label in four modes (all, persons, families, sources), each with its own criteria rows and result
// columns. Every change of a criterion restarts a delayed search of half a second; a double click on
// a result or the edit button opens its editor in the path. The criteria area takes the height of
// its rows in a short animation.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBarButton.h"
#include "editing/search/SearchPaneSearchOptionsView.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class ArrayTableModel;
#include "app/ui/AquaSelectionInfoTableView.h"
class ManagedObject;
class Predicate;
class PreferenceSavingArrayController;
class QButtonGroup;
class QRadioButton;
class QTimer;
class QVariantAnimation;
class TableColumnAutosave;

class SearchPane final : public BaseFunctionPaneController, public SearchPaneSearchOptionsViewRowDelegate {
    Q_OBJECT
public:
    static constexpr int searchDelayMilliseconds = 500;
    static constexpr int topViewAnimationMilliseconds = 300;
    // The name the result table keeps its column order and widths under.
    static QString tableAutosaveName();

    // For tests: the criteria area takes its new height at once (topViewResized() included).
    static void setAnimatesInstantly(bool instantly);
    static bool animatesInstantly();

    explicit SearchPane(std::shared_ptr<FunctionPaneDescription> description);
    ~SearchPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("SearchPane.nib"); }
    int pathPaneBackgroundMode() const override { return 2; }
    void nibDidLoad() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    QWidget *firstResponderAfterNibDidLoad() const override;

    // The row delegate.
    FunctionPaneDescription *searchDescription() const override { return functionPaneDescription().get(); }
    void valuesDidChange() override;

    int searchMode() const;
    void setSearchMode(int mode);
    void searchModeChanged();
    void delayedValuesDidChange();
    // The objects of the entity that pass the filter, fetched whole and filtered in memory.
    QList<ManagedObject *> objectsOfType(const QString &entityName,
                                         const std::optional<Predicate> &predicate) const;
    void removeCustomColumns();
    void buildKeyViewChain();
    // Animates the criteria area to the height; the table below takes the rest. A running
    // resize stops where it is.
    void resizeTopViewToHeight(int height);
    QVariantAnimation *topBarAnimation() const { return m_topBarAnimation; }
    // fromTable: a double click, which opens nothing without a clicked row.
    void edit(bool fromTable = false);

    SearchPaneSearchOptionsView *topView() const { return m_topView; }
    AquaSelectionInfoTableView *listTableView() const { return m_listTableView; }
    PreferenceSavingArrayController *arrayController() const { return m_arrayController; }
    ArrayTableModel *tableModel() const { return m_tableModel; }
    QRadioButton *modeButton(int mode) const;
    ButtonBarButton *editButton() const { return m_editButton; }
    QLabel *foundEntriesCountTextField() const { return m_foundEntriesCountTextField; }
    QTimer *timerForDelayedSearch() const { return m_timerForDelayedSearch; }
    // The identifiers of the shown columns, in order.
    QStringList columnIdentifiers() const;

Q_SIGNALS:
    // After every search, with the number of objects found.
    void searchFinished(int count);
    // The criteria area reached the height of the last resize.
    void topViewResized();

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void addRowsForMode(int mode);
    void addColumnsForMode(int mode);
    void updateEditButton();
    void animationDidEnd();
    void setTopViewHeight(int height);

    PreferenceSavingArrayController *m_arrayController = nullptr;
    QPointer<AquaSelectionInfoTableView> m_listTableView;
    ArrayTableModel *m_tableModel = nullptr;
    QPointer<SearchPaneSearchOptionsView> m_topView;
    QPointer<QObject> m_keyViewLoop; // the Tab loop round the criteria fields
    QButtonGroup *m_searchModeMatrix = nullptr;
    QPointer<ButtonBarButton> m_editButton;
    QPointer<QLabel> m_foundEntriesCountTextField;
    QTimer *m_timerForDelayedSearch = nullptr;
    QVariantAnimation *m_topBarAnimation = nullptr;
    TableColumnAutosave *m_columnAutosave = nullptr; // a child of the table's header
    int m_clickedRow = -1;
};
