/*
 * Supplies the configurable pane, sub views and fixture used by the layout-grid tests. A test
 * fills the static maps and flags, then calls showPane; the pane and its sub views look up their
 * defaults in those maps and fall back to their base classes for keys that are not there. The
 * statics last for the whole run, so GridFixture::SetUp clears them before each test.
 */
#include "tests/app/panes/SubViewTestSupport.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QMimeData>
#include <QPushButton>

bool GridSubView::disableSecondButton = false;
bool GridSubView::acceptsText = false;

QStringList GridSubView::typesForRecievingDrop() const
{
    return acceptsText ? QStringList{QStringLiteral("text/plain")} : QStringList();
}

Qt::DropAction GridSubView::validateDrop(const QMimeData *data)
{
    // Data without text, such as an image, gives IgnoreAction even when the flag is on.
    return acceptsText && data->hasText() ? Qt::CopyAction : Qt::IgnoreAction;
}

bool GridSubView::acceptDrop(const QMimeData *data)
{
    dropped.append(data->text());
    return true;
}

QString GridSubView::dropInformativeString() const
{
    return QStringLiteral("Drop the text here to add it to the list");
}

QVariantMap &GridPane::defaults()
{
    // Created on first use and kept until the program ends, so entries stay until SetUp clears
    // them.
    static QVariantMap values;
    return values;
}

QVariant GridPane::defaultValueForKey(const QString &key) const
{
    const auto it = defaults().constFind(key);
    return it != defaults().constEnd() ? it.value() : BaseFunctionPaneController::defaultValueForKey(key);
}

QVariantMap &GridSubView::classDefaults()
{
    static QVariantMap values;
    return values;
}

QMap<QString, int> &GridSubView::buttonCounts()
{
    static QMap<QString, int> counts;
    return counts;
}

QVariant GridSubView::defaultValueForKey(const QString &key) const
{
    // The class name is part of the key, so one map serves all sub view classes: GridEvents asking
    // for "layoutGridPath" finds "GridEvents_layoutGridPath".
    const auto it = classDefaults().constFind(className() + u'_' + key);
    return it != classDefaults().constEnd()
               ? it.value()
               : BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

QWidget *GridSubView::buildContentView(const QString &)
{
    m_field = new QLineEdit;
    m_field->setText(className());
    // The line edit is the only control in the content, so it is both the first and the last stop
    // for keyboard focus.
    setFirstKeyView(m_field);
    setLastKeyView(m_field);
    return m_field;
}

void GridSubView::populateBottomButtonBar()
{
    // A class without an entry yields 0, so the loop adds nothing and the bar stays empty.
    const int count = buttonCounts().value(className());
    // Counting from 1 keeps label, disabled button and recorded press in step: a count of 2 gives
    // buttons "1" and "2", and clicking the second appends 2 to presses.
    for (int i = 1; i <= count; ++i) {
        auto *button = new QPushButton(QString::number(i));
        button->resize(40, 18);
        button->setEnabled(!(disableSecondButton && i == 2));
        connect(button, &QPushButton::clicked, this, [this, i] { presses.append(i); });
        bottomButtonBar()->addView(button, false, false);
    }
}

void registerGridSubViews()
{
    // The names must match those in availableFunctionPaneNames. "GridMissing" is listed there but
    // not registered here, which gives the tests an unknown class.
    SubViewControllerRegistry::registerClass<GridEvents>(QStringLiteral("GridEvents"));
    SubViewControllerRegistry::registerClass<GridNotes>(QStringLiteral("GridNotes"));
    SubViewControllerRegistry::registerClass<GridSources>(QStringLiteral("GridSources"));
}

void GridFixture::SetUp()
{
    PaneFixture::SetUp();
    registerGridSubViews();
    UserDefaults &defaults = UserDefaults::standard();
    // Takes a copy of the keys first, since the loop removes entries from the store.
    const QStringList keys = defaults.dictionaryRepresentation().keys();
    for (const QString &key : keys) {
        // The prefix covers the pane's own settings; the other two keys lack it and are named in
        // full. A stored value left behind would take the place of the defaults a test sets.
        if (key.startsWith(u"GridPane") || key == u"panePositionsEditable" ||
            key == u"keyboardPaneNavigationEnabled")
            defaults.removeValue(key);
    }
    GridPane::defaults().clear();
    GridPane::defaults().insert(QStringLiteral("availableFunctionPaneNames"),
                                QStringList{QStringLiteral("GridEvents"), QStringLiteral("GridNotes"),
                                            QStringLiteral("GridSources"), QStringLiteral("GridMissing")});
    GridSubView::classDefaults().clear();
    GridSubView::buttonCounts().clear();
    GridSubView::disableSecondButton = false;
    GridSubView::acceptsText = false;
}

void GridFixture::TearDown()
{
    PaneFixture::TearDown();
}

GridFixture::Shown GridFixture::showPane(QSize size, bool showPopUp)
{
    Shown shown;
    shown.pane = std::make_unique<GridPane>(description(QStringLiteral("grid"), QStringLiteral("GridPane")));
    shown.pane->showPopUp = showPopUp;
    shown.scroll = std::make_unique<QScrollArea>();
    // Without a frame the viewport gets the whole requested size, less any scroll bar.
    shown.scroll->setFrameShape(QFrame::NoFrame);
    shown.scroll->resize(size);
    // The container refers to the pane. In Shown the pane is declared first and so destroyed last,
    // after the scroll area.
    shown.container = new FunctionPaneContainerView(shown.pane.get());
    shown.bar = std::make_unique<ButtonBar>();
    shown.bar->resize(size.width(), 32);
    shown.bar->beginPopulating();
    shown.container->populateBottomButtonBar(shown.bar.get());
    shown.bar->endPopulating();
    // The scroll area takes ownership of the container here, so Shown keeps only a plain pointer
    // to it.
    shown.scroll->setWidget(shown.container);
    // Showing builds the grid, so all defaults must be set before this call.
    WidgetTest::showAndWaitExposed(shown.scroll.get());
    return shown;
}
