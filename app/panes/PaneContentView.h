#pragma once
// What a pane's content view may answer besides being a widget: a content view that arranges sub
// views takes events, fills the bottom bar and hears of its removal. The pane framework asks a content
// view for these only when it derives from this interface.

class ButtonBar;
class QEvent;

class PaneContentView {
public:
    virtual ~PaneContentView() = default;

    // true when the event was handled and must not be dispatched further.
    virtual bool handleEvent(QEvent *event) = 0;
    virtual void populateBottomButtonBar(ButtonBar *bar) = 0;
    virtual void contentViewWillBeRemovedFromSuperView() = 0;
};
