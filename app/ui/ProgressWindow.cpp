#include "app/ui/ProgressWindow.h"

#include "app/ui/ProgressIndicator.h"
#include "app/ui/Sheet.h"

#include "platform/foundation/LocalizedString.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The user cannot dismiss a progress window; only its operation closes it, or its cancel action
// where it has one.
class ProgressDialog final : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> escape;
    void reject() override
    {
        if (escape)
            escape();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (event->spontaneous())
            event->ignore();
    }
};

QLabel *plainLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // File names and other outside text are shown, never interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

std::shared_ptr<ProgressWindow> ProgressWindow::create(QWidget *windowForSheet)
{
    return std::make_shared<ProgressWindow>(Token{}, windowForSheet);
}

ProgressWindow::ProgressWindow(Token, QWidget *windowForSheet) : m_windowForSheet(windowForSheet)
{
    loadNib();
}

ProgressWindow::~ProgressWindow()
{
    // Deferred: the dialog may be in the middle of delivering an event.
    if (m_progressWindow) {
        m_progressWindow->hide();
        m_progressWindow->deleteLater();
    }
}

void ProgressWindow::loadNib()
{
    auto *window = new ProgressDialog(m_windowForSheet ? m_windowForSheet->window() : nullptr);
    window->setObjectName(QStringLiteral("ProgressWindow"));
    window->setWindowTitle(localizedString(QStringLiteral("_ProgressWindow_Title")));
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setFixedWidth(440);

    m_iconView = new QLabel(window);
    m_iconView->setObjectName(QStringLiteral("iconView"));
    m_iconView->setFixedSize(64, 64);
    m_iconView->setAlignment(Qt::AlignCenter);
    m_headlineText = plainLabel(window, QStringLiteral("headlineText"));
    QFont bold = m_headlineText->font();
    bold.setBold(true);
    m_headlineText->setFont(bold);
    m_informativeText = plainLabel(window, QStringLiteral("informativeText"));
    m_indicator = new ProgressIndicator(window);
    m_indicator->setObjectName(QStringLiteral("indicator"));
    m_progressText = plainLabel(window, QStringLiteral("progressText"));
    QFont small = m_progressText->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_progressText->setFont(small);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_headlineText);
    texts->addWidget(m_informativeText);
    texts->addSpacing(6);
    texts->addWidget(m_indicator);
    texts->addWidget(m_progressText);
    m_cancelButton = new QPushButton(localizedString(QStringLiteral("_Common_CancelButton")), window);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->hide();
    QObject::connect(m_cancelButton, &QPushButton::clicked, window, [this] { cancel(); });
    texts->addWidget(m_cancelButton, 0, Qt::AlignRight);
    texts->addStretch();
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(m_iconView, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    m_progressWindow = window;
}

void ProgressWindow::setCancelAction(std::function<void()> action)
{
    m_cancelAction = std::move(action);
    if (!m_progressWindow)
        return;
    m_cancelButton->setVisible(bool(m_cancelAction));
    fitHeightToTexts();
    static_cast<ProgressDialog *>(m_progressWindow.data())->escape =
        m_cancelAction ? std::function<void()>([this] { cancel(); }) : std::function<void()>();
}

void ProgressWindow::cancel()
{
    // The action may close this window and drop the last reference to it.
    if (std::function<void()> action = m_cancelAction) {
        const std::shared_ptr<ProgressWindow> keep = m_self;
        action();
    }
}

void ProgressWindow::setHeadlineTextString(const QString &text)
{
    showText(m_headlineText, text);
}

void ProgressWindow::setInformativeTextString(const QString &text)
{
    showText(m_informativeText, text);
}

void ProgressWindow::setProgressTextUnderIndicator(const QString &text)
{
    showText(m_progressText, text);
}

void ProgressWindow::showText(QLabel *field, const QString &text)
{
    if (!m_progressWindow)
        return; // its parent window took it along
    // Long work shows a new count hundreds of times: the window's layout is run again only for a
    // text that takes another height than the one before (open() fits the window to its texts).
    const bool laidOut = m_progressWindow->isVisible();
    const int before = laidOut ? field->heightForWidth(field->width()) : 0;
    field->setText(text);
    if (!laidOut || field->heightForWidth(field->width()) != before)
        fitHeightToTexts();
    field->repaint();
}

void ProgressWindow::fitHeightToTexts()
{
    // The window's width is fixed and its texts wrap: its height follows their lines, else a
    // longer text is cut off at top and bottom.
    QLayout *layout = m_progressWindow->layout();
    layout->invalidate();
    layout->activate();
    const int width = m_progressWindow->width();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    if (height > 0 && height != m_progressWindow->height())
        m_progressWindow->resize(width, height);
}

void ProgressWindow::setIcon(const QImage &image)
{
    if (!m_progressWindow)
        return;
    m_iconView->setPixmap(
        QPixmap::fromImage(image).scaled(m_iconView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_iconView->repaint();
}

void ProgressWindow::setProgress(double progress)
{
    if (progress >= 0)
        m_progress = qBound(0.0, progress, 100.0);
    if (!m_progressWindow)
        return;
    if (progress < 0) {
        m_indicator->setIndeterminate(true);
    } else {
        m_indicator->setValue(progress);
        m_indicator->setIndeterminate(false);
    }
    m_progressWindow->repaint();
}

double ProgressWindow::progress() const
{
    return m_progress;
}

void ProgressWindow::open()
{
    if (!m_progressWindow)
        return;
    m_self = shared_from_this();
    Sheet::show(m_progressWindow, m_windowForSheet);
    // The sheet sized itself on its texts' widest hint; at its fixed width they take more lines.
    fitHeightToTexts();
    m_progressWindow->raise();
    m_indicator->startAnimation();
    // The caller is about to block: let the window come up before the first synchronous repaint.
    Sheet::waitUntilExposed(m_progressWindow);
    m_progressWindow->repaint();
}

void ProgressWindow::close()
{
    if (m_progressWindow) {
        m_indicator->stopAnimation();
        m_progressWindow->hide();
    }
    // The last reference may be this one: leave through a local.
    const std::shared_ptr<ProgressWindow> keep = std::move(m_self);
}

QWidget *ProgressWindow::windowForSheet() const
{
    return m_windowForSheet;
}

QDialog *ProgressWindow::progressWindow() const
{
    return m_progressWindow;
}
