#pragma once
// The pane's base font in the options bubble of a chart or report pane: its name and size
// ("Helvetica (10)"), a button that opens the font dialog and one that resets the font. The font
// itself is the pane preference "baseFontData" (a keyed archive of the font); the view only reads
// and writes it.
//
// Font changes made elsewhere arrive as "fontChangedForView" from the pane's main content view
// (only that view): its user info names what changed ("family", "pointSize"), which is applied to
// the stored font, or to the system font of size 12 when none reads.
//
// The font dialog opens without a modal loop of its own (QFontDialog::open); the font it accepts
// is stored. fontDialog() hands the open dialog to whoever drives it.

#include "app/panes/PaneOptionSelectors.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFont>
#include <QFontDialog>
#include <QPointer>
#include <QWidget>

class BaseOptionsAndFontsFunctionPaneController;
class QLineEdit;
class QPushButton;

class FontSelectorView final : public QWidget, public FontSelector {
    Q_OBJECT
public:
    static QString fontChangedForViewNotification() { return QStringLiteral("fontChangedForView"); }

    // The pane is not owned; it must outlive the view (its interface holds the view).
    explicit FontSelectorView(BaseOptionsAndFontsFunctionPaneController *pane, QWidget *parent = nullptr);
    ~FontSelectorView() override;

    void observeMainContentView() override;

    void openFontPanel();
    // The pane class's default base font, stored.
    void resetFont();
    // A "fontChangedForView" notification: the change applied to the stored font and stored.
    void fontChanged(const Notification &notification);
    // "<name> (<size without its fraction>)" of the pane's current base font.
    void updateFontName() override;
    static QString displayStringForFont(const QFont &font);

    QLineEdit *fontNameTextField() const { return m_fontNameTextField; }
    // The font dialog while it is open; nullptr otherwise.
    QFontDialog *fontDialog() const
    {
        return m_fontDialog && m_fontDialog->isVisible() ? m_fontDialog.data() : nullptr;
    }

private:
    void storeFont(const QFont &font);

    BaseOptionsAndFontsFunctionPaneController *m_pane;
    QLineEdit *m_fontNameTextField = nullptr;
    QPointer<QFontDialog> m_fontDialog;
    ScopedObserver m_fontChangedObserver;
};
