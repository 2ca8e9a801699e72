#pragma once
// What the pane tests share: a document over a fresh object context, small registered panes that
// record their hooks, and capture of the log lines the framework writes.

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/PaneContentView.h"
#include "app/panes/PaneDocument.h"

#include "app/panes/PathPaneDeferedWindowController.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"

#include <QLabel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The document the panes live in: an object context of the document model, and the separate windows
// it opened.
class TestPaneDocument final : public PaneDocument {
public:
    explicit TestPaneDocument(ObjectContext *context) : m_context(context) {}
    ~TestPaneDocument() override;

    ObjectContext *managedObjectContext() const override { return m_context; }
    QString displayName() const override { return QStringLiteral("Untitled"); }
    void newPathPaneDeferedWindowForFunctionPaneDescription(
        const std::shared_ptr<FunctionPaneDescription> &description) override;

    std::vector<std::unique_ptr<PathPaneDeferedWindowController>> deferedWindows;

private:
    ObjectContext *m_context;
};

// Every hook a recording pane ran, in order, across all recording panes.
QStringList &paneJournal();

// A content view that answers events and fills the bottom bar as a test asks.
class RecordingContentView final : public QLabel, public PaneContentView {
public:
    explicit RecordingContentView(const QString &text) : QLabel(text) {}
    bool handleEvent(QEvent *event) override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    void contentViewWillBeRemovedFromSuperView() override
    {
        paneJournal() << QStringLiteral("contentWillBeRemoved");
    }

    std::function<bool(QEvent *)> onEvent;
    int eventsOffered = 0;
};

// A pane whose hooks are journaled; the attribute "testName" (else the first name of "personObject")
// names it in the path bar, "mode" gives
// its background mode, "scroll" asks for the outer scroll view.
class RecordingPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit RecordingPane(std::shared_ptr<FunctionPaneDescription> description);
    ~RecordingPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);

    QString nibName() const override { return QStringLiteral("RecordingPane.nib"); }
    void nibDidLoad() override;
    void contentViewDidAddToSuperView() override;
    QWidget *topBarAboveContentView() override;
    void didAssignPathPaneContainerController() override;
    void populateBottomButtonBar(ButtonBar *bar) override;
    bool outerScrollViewForPane() const override;
    int pathPaneBackgroundMode() const override;
    QVariant defaultValueForKey(const QString &key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString &key) override;
    QWidget *viewForPrinting() const override { return contentView(); }
    // The person of "personObject", when there is one, by first name.
    ManagedObject *objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override
    {
        return {QStringLiteral("firstName")};
    }

    RecordingContentView *recordingContent() const;
    QStringList changedPreferences;

protected:
    QWidget *buildInterface(const QString &nibName) override;
};

// A pane that shows the loading screen while it is built and names no display name of its own.
class SlowPane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static bool displayLoadingScreenPriorToOpen();
    static bool loadingScreenWasUp; // whether the indicator stood while the pane was made
    QString nibName() const override { return QStringLiteral("SlowPane.nib"); }

protected:
    QWidget *buildInterface(const QString &nibName) override;
};

// Registers the test panes ("RecordingPane", "SlowPane", and "EditPersonPane" as a recording pane).
void registerTestPanes();

// Collects the warnings written while it lives.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    const QStringList &lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }
};

// A document fixture with a pane document over its context and the test panes registered.
class PaneFixture : public DocumentFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<FunctionPaneDescription>
    description(const QString &testName, const QString &paneName = QStringLiteral("RecordingPane"));

    std::unique_ptr<TestPaneDocument> m_document;
};
