#pragma once
// Showing dialogs the way this program shows sheets: window-modal on their window, centred over it
// just below its top edge; or, without a window, centred on the screen.

class QDialog;
class QWidget;

namespace Sheet {

// Makes `window`'s top-level the dialog's parent and shows the dialog window-modal over it.
void showOnWindow(QDialog *dialog, QWidget *window);
// Shows the dialog as a window of its own, centred on the screen.
void showCentred(QDialog *dialog);
// showOnWindow with a window, showCentred without (nullptr).
void show(QDialog *dialog, QWidget *windowOrNull);
// Lets the window system expose the freshly shown window (no user input, timers or socket
// notifiers are handled meanwhile), so that synchronous repaints reach the screen even if the
// caller never returns to the event loop.
// Answers whether it was exposed within the time.
bool waitUntilExposed(QWidget *window, int timeoutMs = 1000);

} // namespace Sheet
