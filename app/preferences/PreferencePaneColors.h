#pragma once
// The preference pane of the program's colours: men, women, children, the title bars of panes and
// the sidebar's background, each a swatch button that opens a colour chooser, and a reset button
// that restores the standard colours. Any change of the five settings, made here or elsewhere,
// empties the shared colour cache, so that every later drawing reads the new colours.

#include "auxiliary/VexPreferencePane.h"

#include "platform/foundation/UserDefaults.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class PreferencePaneColors final : public VexPreferencePane {
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("PreferencePaneColors"); }
    static QString nibFileName() { return QStringLiteral("PreferencePaneColors.nib"); }
    // The five colour settings, in the pane's order.
    static const QStringList &colorKeys();
    static void registerPane();

    // What the reset button runs: the application controller's standard colours, forced. Without
    // one the pane writes the standard colours itself.
    static void setResetHandler(std::function<void()> handler);
    // Asks the user for a colour (starting from the current one) on the window; empty when the
    // user cancels. Tests answer without a dialog.
    using ColorChooser = std::function<std::optional<QColor>(QWidget *window, const QColor &current)>;
    static void setColorChooser(ColorChooser chooser);

    PreferencePaneColors();
    ~PreferencePaneColors() override;

    void loadNib() override;

    // The swatch button of a colour setting; nullptr before the interface is built.
    QPushButton *colorButton(const QString &key) const { return m_buttons.value(key); }
    QPushButton *resetButton() const { return m_resetButton; }

    // Asks for a new colour of the setting and stores it.
    void chooseColor(const QString &key);
    void resetColors();

    // The builder of the pane's interface file.
    QWidget *buildInterface();

private:
    void observeValueForKeyPath(const QString &key);
    void updateSwatch(const QString &key);

    QHash<QString, QPointer<QPushButton>> m_buttons;
    QPointer<QPushButton> m_resetButton;
    QList<UserDefaults::Token> m_observers;
};
