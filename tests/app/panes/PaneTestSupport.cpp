/*
 * Gives the pane tests panes that leave traces and a fixture that keeps those traces apart from
 * test to test. The panes and their content views append a line to one process-wide journal as
 * their hooks run, and a test compares that journal with the order it expects. Log capture works
 * in a similar way, through a static list filled by a Qt message handler. The fixture registers
 * the pane classes, empties the journal and builds the document over the context of its base
 * class; on the way down it flushes deferred deletions before it drops the document.
 */
#include "PaneTestSupport.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/HelpBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/panes/PathPaneDeferedWindowController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/images/Images.h"
#include "platform/store/ManagedObject.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

TestPaneDocument::~TestPaneDocument() = default;

void TestPaneDocument::newPathPaneDeferedWindowForFunctionPaneDescription(
    const std::shared_ptr<FunctionPaneDescription> &description)
{
    // The document owns the windows it opens, so they last until the fixture resets the document.
    deferedWindows.push_back(std::make_unique<PathPaneDeferedWindowController>(description, this));
    deferedWindows.back()->showWindow();
}

QStringList &paneJournal()
{
    // Built on first use and shared by the whole process, so entries of an earlier test stay until
    // someone clears them; PaneFixture::SetUp does.
    static QStringList journal;
    return journal;
}

bool RecordingContentView::handleEvent(QEvent *event)
{
    // Counted before the callback runs, so an event whose callback throws is counted too. Without
    // a callback the answer is false, meaning not handled.
    ++eventsOffered;
    return onEvent ? onEvent(event) : false;
}

void RecordingContentView::populateBottomButtonBar(ButtonBar *bar)
{
    // The occupied space is read before the button is added, so the journal shows the bar as it
    // was on entry; the hook order test expects 12 here.
    paneJournal() << QStringLiteral("content.populateBottomButtonBar %1").arg(bar->spaceOccupiedRight());
    auto *button = new QPushButton(QStringLiteral("Content"));
    button->resize(60, 20);
    bar->addView(button, false, false);
}

RecordingPane::RecordingPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
    // Pairs with the "destroyed" entry of the destructor; a test gets the number of living panes
    // from the difference of the two counts.
    paneJournal() << QStringLiteral("init");
}

RecordingPane::~RecordingPane()
{
    paneJournal() << QStringLiteral("destroyed");
}

QString RecordingPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    // A person under "personObject" wins, and "testName" is then not looked at. With neither
    // attribute the name is an empty string.
    const QVariantMap &attributes = description.localFunctionPaneAttributes();
    if (const KeyValueCoding *person =
            KeyValueCoding::fromVariant(attributes.value(QStringLiteral("personObject"))))
        return person->valueForKey(QStringLiteral("firstName")).toString();
    return attributes.value(QStringLiteral("testName")).toString();
}

ManagedObject *RecordingPane::objectToObserveForDisplayNameChange() const
{
    // Null when the attribute holds no managed object, as for panes made from a plain test
    // description.
    return dynamic_cast<ManagedObject *>(KeyValueCoding::fromVariant(
        functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("personObject"))));
}

QImage RecordingPane::displayIconWithDescription(const FunctionPaneDescription &description)
{
    return description.localFunctionPaneAttributes().value(QStringLiteral("withIcon")).toBool()
               ? Images::imageNamed(QStringLiteral("Person.png"), QSize(12, 12))
               : QImage();
}

QWidget *RecordingPane::buildInterface(const QString &nibName)
{
    paneJournal() << QStringLiteral("buildInterface ") + nibName;
    // The label's text is the display name, so a test can tell from the content view which
    // description the pane was made from.
    auto *content = new RecordingContentView(displayNameWithDescription(*functionPaneDescription()));
    content->setAlignment(Qt::AlignCenter);
    content->setMinimumSize(200, 120);
    return content;
}

void RecordingPane::nibDidLoad()
{
    paneJournal() << QStringLiteral("nibDidLoad");
    BaseFunctionPaneController::nibDidLoad();
}

void RecordingPane::contentViewDidAddToSuperView()
{
    paneJournal() << QStringLiteral("contentViewDidAddToSuperView");
}

QWidget *RecordingPane::topBarAboveContentView()
{
    paneJournal() << QStringLiteral("topBarAboveContentView");
    // The bar still comes from the base class; the override only notes when it was asked for.
    return BaseFunctionPaneController::topBarAboveContentView();
}

void RecordingPane::didAssignPathPaneContainerController()
{
    paneJournal() << QStringLiteral("didAssignPathPaneContainerController");
}

void RecordingPane::populateBottomButtonBar(ButtonBar *bar)
{
    paneJournal() << QStringLiteral("populateBottomButtonBar");
    auto *button = new QPushButton(QStringLiteral("Pane"));
    button->resize(50, 20);
    bar->addView(button, false, true);
}

bool RecordingPane::outerScrollViewForPane() const
{
    // This hook is const, yet it can write because the journal is not a member of the pane.
    paneJournal() << QStringLiteral("outerScrollViewForPane");
    return functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("scroll")).toBool();
}

int RecordingPane::pathPaneBackgroundMode() const
{
    return functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("mode"), 0).toInt();
}

QVariant RecordingPane::defaultValueForKey(const QString &key) const
{
    // One key gets a default of its own, 120; other keys go on to the base class.
    if (key == QLatin1String("columnWidth"))
        return 120;
    return BaseFunctionPaneController::defaultValueForKey(key);
}

void RecordingPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    // Kept per pane, unlike the journal, which mixes the entries of all recording panes.
    changedPreferences << key;
}

RecordingContentView *RecordingPane::recordingContent() const
{
    // Null when the content view is missing or of another type.
    return dynamic_cast<RecordingContentView *>(contentView());
}

// Static, so a test can read it without reaching the pane. It keeps its value between tests, so
// set it to false before use.
bool SlowPane::loadingScreenWasUp = false;

bool SlowPane::displayLoadingScreenPriorToOpen()
{
    return true;
}

QWidget *SlowPane::buildInterface(const QString &)
{
    auto *container = pathPaneContainerController();
    // Sampled while the container is still waiting for the view. Qt reports a widget as visible
    // only when its ancestors are shown too, so the window must be on screen for this to become
    // true.
    loadingScreenWasUp =
        container && container->progressIndicator() && container->progressIndicator()->isVisible();
    return new QLabel(QStringLiteral("Slow"));
}

void registerTestPanes()
{
    FunctionPaneRegistry::registerClass<RecordingPane>(QStringLiteral("RecordingPane"));
    // The same class under a second name, so a description that asks for "EditPersonPane" gets a
    // journaled pane as well.
    FunctionPaneRegistry::registerClass<RecordingPane>(QStringLiteral("EditPersonPane"));
    FunctionPaneRegistry::registerClass<SlowPane>(QStringLiteral("SlowPane"));
}

namespace {

QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}

// There is one slot for the earlier handler, so only one LogCapture may be alive at a time.
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Every message is kept, whatever its type; debug and warning messages go no further than this
    // list.
    capturedLines() << message;
    if (previousHandler && type >= QtCriticalMsg)
        previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    // Emptied before the handler goes in, so the list holds only what was written during this
    // capture.
    capturedLines().clear();
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

const QStringList &LogCapture::lines() const
{
    // A reference to the live list: messages written after the call show up in it as well.
    return capturedLines();
}

void PaneFixture::SetUp()
{
    // The base class goes first because the document below is built on its context.
    DocumentFixture::SetUp();
    registerTestPanes();
    paneJournal().clear();
    m_document = std::make_unique<TestPaneDocument>(&context());
}

void PaneFixture::TearDown()
{
    // Replaced panes go after the current event; none may outlive the test's document.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The document holds a bare pointer to the context, so it has to go before the base class
    // tears down.
    m_document.reset();
    DocumentFixture::TearDown();
}

std::shared_ptr<FunctionPaneDescription> PaneFixture::description(const QString &testName,
                                                                  const QString &paneName)
{
    auto made = FunctionPaneDescription::create(paneName, &context());
    // Recording panes show this as their segment name and label text, unless a "personObject" is
    // added.
    made->localFunctionPaneAttributes().insert(QStringLiteral("testName"), testName);
    return made;
}
