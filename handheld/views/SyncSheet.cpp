/*
 * Carries a sync sheet from its widgets to its final report. A subclass registers the interface
 * built here, calls connectOutlets() once it is loaded and supplies applyChanges(). The apply
 * button leads to apply(), which either shows the failure and leaves the sheet open or goes on
 * through close(). Both ways out pass through close(), which gives up the stored callbacks.
 */
#include "handheld/views/SyncSheet.h"

#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ProgressIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets are found later by object name, so the two button names given here must be the ones
// passed to connectOutlets(). The returned holder has no parent: the caller takes it over.
QWidget *SyncSheet::buildInterface(const QString &leaveText, const QString &leaveName,
                                   const QString &applyText, const QString &applyName)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(720, 440);
    auto *layout = new QVBoxLayout(content);
    auto *table = new AquaSelectionInfoTableView(content);
    table->setObjectName(QStringLiteral("changeDictionariesTableView"));
    layout->addWidget(table, 1);
    auto *error = new QLabel(content);
    error->setObjectName(QStringLiteral("errorText"));
    // Plain text keeps characters such as "<" in an error message from being read as markup.
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #b00020;"));
    error->hide();
    layout->addWidget(error);

    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(8, 4, 8, 4);
    auto *indicator = new ProgressIndicator(bar);
    indicator->setObjectName(QStringLiteral("progressIndicationForSync"));
    indicator->setIndeterminate(true);
    indicator->setFixedSize(16, 16);
    buttons->addWidget(indicator);
    buttons->addStretch(1);
    auto *leave = new QPushButton(leaveText, bar);
    leave->setObjectName(leaveName);
    buttons->addWidget(leave);
    auto *apply = new QPushButton(applyText, bar);
    apply->setObjectName(applyName);
    apply->setDefault(true);
    buttons->addWidget(apply);
    return holder;
}

void SyncSheet::connectOutlets(const QString &leaveName, const QString &applyName)
{
    m_progressIndicationForSync = outlet<ProgressIndicator>(QStringLiteral("progressIndicationForSync"));
    m_errorText = outlet<QLabel>(QStringLiteral("errorText"));
    if (m_progressIndicationForSync)
        m_progressIndicationForSync->hide();
    // The lambda calls the virtual close(), so leaving by the button takes the same route as
    // closing from code.
    if (auto *leave = outlet<QPushButton>(leaveName))
        connect(leave, &QPushButton::clicked, this, [this] { close(); });
    if (auto *applyButton = outlet<QPushButton>(applyName))
        connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
}

// The callbacks are stored before the sheet opens, so they are in place for any close that
// follows.
void SyncSheet::openSyncDialogWithWindowForSheet(QWidget *window, std::function<void()> didCancel,
                                                 std::function<void()> didSync)
{
    m_didCancel = std::move(didCancel);
    m_didSync = std::move(didSync);
    openAsSheetModalForWindow(window);
}

void SyncSheet::apply()
{
    // The sheet's own reference keeps it alive through close() and the callbacks.
    const std::shared_ptr<BaseSheet> keepAlive = shared_from_this();
    if (m_progressIndicationForSync) {
        m_progressIndicationForSync->show();
        m_progressIndicationForSync->startAnimation();
        // applyChanges() blocks the event loop, so the spinner has to be painted at once or it
        // would not appear before the work is over.
        m_progressIndicationForSync->repaint();
    }
    const Result<void> applied = applyChanges();
    if (m_progressIndicationForSync)
        m_progressIndicationForSync->hide();
    if (!applied) {
        if (m_errorText) {
            m_errorText->setText(failureText() + u' ' + applied.error());
            m_errorText->show();
        }
        return;
    }
    // close() clears m_didSync, so it is copied first. The order of reports is therefore
    // didCancel, then didSync.
    const std::function<void()> didSync = m_didSync;
    close();
    if (didSync)
        didSync();
}

void SyncSheet::close()
{
    // A second close, for instance from within a callback, ends here and reports nothing twice.
    if (!isOpen())
        return;
    willClose();
    BaseSheet::close();
    // The members are emptied before the call, so the callback may open or drop sheets without
    // meeting a stale function.
    const std::function<void()> didCancel = std::move(m_didCancel);
    m_didCancel = nullptr;
    m_didSync = nullptr;
    if (didCancel)
        didCancel();
}
