/*
 * Edits the colour settings through swatch buttons, with the settings store as the link between a
 * choice and its display. chooseColor and resetColors write archived colours and do not touch the
 * buttons; the observers registered in the constructor then empty the colour cache and redraw the
 * swatch, just as for a change made elsewhere. The chooser and the reset handler are shared by all
 * panes of the process and can be replaced.
 */
#include "app/preferences/PreferencePaneColors.h"

#include "app/preferences/PreferencePaneSupport.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::function<void()> &resetHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The dialog blocks until it is closed and returns an invalid colour on cancel, which becomes an
// empty optional here.
std::optional<QColor> chooseColorWithDialog(QWidget *window, const QColor &current)
{
    const QColor chosen = QColorDialog::getColor(current, window);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

PreferencePaneColors::ColorChooser &colorChooser()
{
    static PreferencePaneColors::ColorChooser chooser = chooseColorWithDialog;
    return chooser;
}

// A setting that yields no colour falls back to the standard colour of its key.
QColor currentColor(const QString &key)
{
    return ColorAdditions::colorFromUserDefaults(key).value_or(ColorAdditions::standardColorForKey(key));
}

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(40, 16);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 110));
    painter.setBrush(color);
    // With the half-pixel offset the one-pixel outline falls on whole pixels, and 39 by 15 plus
    // the pen fills the 40 by 16 pixmap exactly.
    painter.drawRect(QRectF(0.5, 0.5, 39, 15));
    return QIcon(pixmap);
}

} // namespace

// A key is at once the setting's name, the button's object name and the end of its label's string
// key, so a new entry also needs a text such as "_PreferencePaneColors_manColor".
const QStringList &PreferencePaneColors::colorKeys()
{
    static const QStringList keys{QStringLiteral("manColor"), QStringLiteral("womanColor"),
                                  QStringLiteral("childColor"), QStringLiteral("paneTabHeaderColor"),
                                  QStringLiteral("functionsListBackgroundColor")};
    return keys;
}

void PreferencePaneColors::registerPane()
{
    PreferencePaneSupport::registerPane<PreferencePaneColors>();
}

// An empty handler brings back the pane's own writing of the standard colours.
void PreferencePaneColors::setResetHandler(std::function<void()> handler)
{
    resetHandler() = std::move(handler);
}

// An empty chooser restores the dialog, so colorChooser() can be called without a test.
void PreferencePaneColors::setColorChooser(ColorChooser chooser)
{
    colorChooser() = chooser ? std::move(chooser) : ColorChooser(chooseColorWithDialog);
}

PreferencePaneColors::PreferencePaneColors()
{
    // Observing starts before the buttons exist; until then updateSwatch finds no button and does
    // nothing.
    for (const QString &key : colorKeys())
        m_observers.append(UserDefaults::standard().observe(
            key, [this](const QString &changed) { observeValueForKeyPath(changed); }));
}

PreferencePaneColors::~PreferencePaneColors()
{
    // The callbacks capture this pane, so they must be gone before it is.
    for (const UserDefaults::Token token : m_observers)
        UserDefaults::standard().removeObserver(token);
}

void PreferencePaneColors::loadNib()
{
    // The swatches are set after the base class has loaded the interface, because a key without a
    // button is skipped.
    VexPreferencePane::loadNib();
    for (const QString &key : colorKeys())
        updateSwatch(key);
}

QWidget *PreferencePaneColors::buildInterface()
{
    QVBoxLayout *layout = nullptr;
    QWidget *view =
        PreferencePaneSupport::newPaneView(QStringLiteral("PreferencePaneColors"), 0,
                                           QStringLiteral("_PreferencePaneColors_Explanation"), &layout);
    auto *rows = new QFormLayout;
    rows->setLabelAlignment(Qt::AlignRight);
    for (const QString &key : colorKeys()) {
        auto *button = new QPushButton(view);
        button->setObjectName(key);
        button->setIconSize(QSize(40, 16));
        button->setMinimumWidth(80);
        // The key is captured by value, as the click comes long after the loop has ended.
        connect(button, &QPushButton::clicked, this, [this, key] { chooseColor(key); });
        m_buttons.insert(key, button);
        rows->addRow(localizedString(QStringLiteral("_PreferencePaneColors_") + key), button);
    }
    layout->addLayout(rows);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_resetButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneColors_ResetButton"),
                                         QStringLiteral("resetButton"), [this] { resetColors(); });
    buttons->addWidget(m_resetButton);
    layout->addLayout(buttons);
    view->adjustSize();
    return view;
}

void PreferencePaneColors::chooseColor(const QString &key)
{
    QWidget *window = contentView() ? contentView()->window() : nullptr;
    const std::optional<QColor> chosen = colorChooser()(window, currentColor(key));
    // A cancelled or invalid choice leaves the setting as it was.
    if (!chosen || !chosen->isValid())
        return;
    UserDefaults::standard().setValue(key, KeyedArchiver::archivedDataWithRootObject(QVariant(*chosen)));
}

void PreferencePaneColors::resetColors()
{
    // A handler takes over the whole reset; the loop below is not run as well.
    if (resetHandler()) {
        resetHandler()();
        return;
    }
    for (const QString &key : colorKeys())
        UserDefaults::standard().setValue(key, KeyedArchiver::archivedDataWithRootObject(
                                                   QVariant(ColorAdditions::standardColorForKey(key))));
}

void PreferencePaneColors::observeValueForKeyPath(const QString &key)
{
    // The cache is emptied first, so that the swatch is not drawn from a colour kept from before
    // the change.
    ColorAdditions::resetColorCache();
    updateSwatch(key);
}

void PreferencePaneColors::updateSwatch(const QString &key)
{
    if (QPushButton *button = m_buttons.value(key))
        button->setIcon(swatch(currentColor(key)));
}
