#pragma once
// Small panes built from sub views for the layout-grid tests: a pane whose container view arranges
// the test sub views "GridEvents", "GridNotes" and "GridSources" (and lists a missing class
// "GridMissing"), with defaults set per test, shown in a scroll view of a chosen size.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/BaseFunctionPaneController.h"
#include "tests/app/panes/PaneTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVariantMap>

class FunctionPaneContainerView;

// The pane: its defaults come from the map, its settings are kept under "GridPane_…".
class GridPane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    QString nameForSavingPreferences() const override { return QStringLiteral("GridPane"); }
    QVariant defaultValueForKey(const QString &key) const override;
    bool showAvailableSubViewsPopUpButtonIfAvailable() const override { return showPopUp; }

    static QVariantMap &defaults();
    bool showPopUp = true;
};

// A sub view with a line edit as content and `buttons` buttons in its bottom bar (the second one
// disabled when asked); presses are counted per button.
class GridSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    QString nibName() const override { return className() + QStringLiteral(".nib"); }
    void populateBottomButtonBar() override;
    QVariant defaultValueForKey(const QString &key) const override;
    QLineEdit *field() const { return m_field; }
    // Drops of plain text, with a hint, when the class accepts them.
    QStringList typesForRecievingDrop() const override;
    Qt::DropAction validateDrop(const QMimeData *data) override;
    bool acceptDrop(const QMimeData *data) override;
    QString dropInformativeString() const override;
    QStringList dropped;
    static bool acceptsText;

    static QVariantMap &classDefaults();       // "<class>_<key>"
    static QMap<QString, int> &buttonCounts(); // by class name
    static bool disableSecondButton;
    QList<int> presses;

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<QLineEdit> m_field;
};

class GridEvents final : public GridSubView {
    Q_OBJECT
public:
    static QString subViewDisplayName() { return QStringLiteral("Events"); }
};

class GridNotes final : public GridSubView {
    Q_OBJECT
public:
    static QString subViewDisplayName() { return QStringLiteral("Notes"); }
};

// Listed but cannot be closed or moved.
class GridSources final : public GridSubView {
    Q_OBJECT
public:
    static QString subViewDisplayName() { return QStringLiteral("Sources"); }
    static bool canClose() { return false; }
    static bool canBeMoved() { return false; }
};

void registerGridSubViews();

// A fixture that forgets every "GridPane…" setting and the class defaults before each test.
class GridFixture : public PaneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A pane with its container view in a scroll view of that size, shown (which builds the grid).
    struct Shown {
        std::unique_ptr<GridPane> pane;
        std::unique_ptr<QScrollArea> scroll;
        FunctionPaneContainerView *container = nullptr;
        std::unique_ptr<ButtonBar> bar;
    };
    Shown showPane(QSize size = QSize(800, 600), bool showPopUp = true);
};
