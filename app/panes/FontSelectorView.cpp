/*
 * Shows a pane's base font by name and size and lets the user choose or reset it. Font dialog,
 * reset button and change notifications all end in storeFont, which archives the font into the
 * pane's preferences and refreshes the text. The displayed name is read back from the pane's
 * normalFont, so the view keeps no font of its own.
 */
#include "app/panes/FontSelectorView.h"

#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QFontDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

const QString baseFontDataKey = QStringLiteral("baseFontData");

QFont systemFontOfSize12()
{
    QFont font;
    font.setPointSizeF(12);
    return font;
}

} // namespace

FontSelectorView::FontSelectorView(BaseOptionsAndFontsFunctionPaneController *pane, QWidget *parent)
    : QWidget(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("FontSelectorView"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fontNameTextField = new QLineEdit(this);
    m_fontNameTextField->setObjectName(QStringLiteral("fontNameTextField"));
    m_fontNameTextField->setReadOnly(true);
    m_fontNameTextField->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_fontNameTextField, 1);
    auto *choose = new QPushButton(localizedString(QStringLiteral("_FontSelectorView_ChooseFont")), this);
    choose->setObjectName(QStringLiteral("openFontPanelButton"));
    auto *reset = new QPushButton(localizedString(QStringLiteral("_FontSelectorView_ResetFont")), this);
    reset->setObjectName(QStringLiteral("resetFontButton"));
    layout->addWidget(choose);
    layout->addWidget(reset);
    connect(choose, &QPushButton::clicked, this, &FontSelectorView::openFontPanel);
    connect(reset, &QPushButton::clicked, this, &FontSelectorView::resetFont);
    updateFontName();
}

FontSelectorView::~FontSelectorView() = default;

void FontSelectorView::observeMainContentView()
{
    // Call this again when the pane's main content view changes: the assignment below replaces the
    // former observer, and without a view the observation ends.
    const QWidget *observed = m_pane ? m_pane->mainContentView() : nullptr;
    if (!observed) {
        m_fontChangedObserver.reset();
        return;
    }
    m_fontChangedObserver =
        ScopedObserver(NotificationCenter::defaultCenter(), fontChangedForViewNotification(), observed,
                       [this](const Notification &note) { fontChanged(note); });
}

void FontSelectorView::openFontPanel()
{
    // At most one dialog is shown; a second click brings the visible one to the front.
    if (m_fontDialog && m_fontDialog->isVisible()) {
        m_fontDialog->raise();
        m_fontDialog->activateWindow();
        return;
    }
    auto *dialog = new QFontDialog(m_pane ? m_pane->normalFont() : systemFontOfSize12(), window());
    dialog->setObjectName(QStringLiteral("fontDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, and the QPointer then turns null, so no stale pointer
    // is left.
    m_fontDialog = dialog;
    connect(dialog, &QFontDialog::fontSelected, this, &FontSelectorView::storeFont);
    dialog->open();
}

void FontSelectorView::resetFont()
{
    storeFont(BaseOptionsAndFontsFunctionPaneController::baseFont());
}

void FontSelectorView::fontChanged(const Notification &notification)
{
    if (!m_pane)
        return;
    // The change is applied on top of the stored font: with Helvetica 10 stored, a notification
    // with only "pointSize" 14 stores Helvetica 14. The default of size 12 is the start when the
    // data is empty, does not decode or holds something other than a font.
    QFont font = systemFontOfSize12();
    const QByteArray data = m_pane->valueForKey(baseFontDataKey).toByteArray();
    if (!data.isEmpty()) {
        const Result<QVariant> stored =
            KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSFont")});
        if (stored && stored->typeId() == QMetaType::QFont)
            font = stored->value<QFont>();
    }
    const QString family = notification.userInfo.value(QStringLiteral("family")).toString();
    if (!family.isEmpty())
        font.setFamily(family);
    bool sized = false;
    const double size = notification.userInfo.value(QStringLiteral("pointSize")).toDouble(&sized);
    // Text that is no number, infinities, NaN and sizes of zero or less leave the size as it was.
    if (sized && std::isfinite(size) && size > 0)
        font.setPointSizeF(size);
    storeFont(font);
}

void FontSelectorView::storeFont(const QFont &font)
{
    if (!m_pane)
        return;
    // The cached attributes are dropped before updateFontName below asks the pane for its font
    // again.
    m_pane->resetCachedFontAttributes();
    m_pane->setValueForKey(KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(font)),
                           baseFontDataKey);
    updateFontName();
}

QString FontSelectorView::displayStringForFont(const QFont &font)
{
    // A font set in pixels reports a point size of -1, so its pixel size is shown instead. The
    // fraction is cut, not rounded: 10.8 shows as 10.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    return QStringLiteral("%1 (%2)").arg(font.family()).arg(static_cast<int>(std::trunc(size)));
}

void FontSelectorView::updateFontName()
{
    m_fontNameTextField->setText(displayStringForFont(m_pane ? m_pane->normalFont() : systemFontOfSize12()));
}
