#pragma once
// What the options-and-fonts pane base needs of the selectors a pane's interface may hold: the
// event selector, the history-category selector and the font selector. The selector views fill
// these in; a pane without one leaves it unset.

#include <QStringList>

#include <functional>

class EventSelector {
public:
    virtual ~EventSelector() = default;
    // Makes "<identifier>_EventSelectorView" the settings key and loads the stored selection.
    virtual void setIdentifier(const QString &identifier) = 0;
    // Run after every change of the selection.
    virtual void setChangedAction(std::function<void()> action) = 0;
    virtual QStringList enabledEventsIdentifiers() const = 0;
    // Every event type as the standard selection instead of the basic set; sent before the
    // identifier, it also becomes the selection of a pane without a stored one.
    virtual void setUsesAllEventsAsStandard(bool usesAll) = 0;
};

class HistoryCategorySelector {
public:
    virtual ~HistoryCategorySelector() = default;
    // Keeps the key under which the enabled categories are stored and rebuilds the list.
    virtual void setKeyForPreferenceSaving(const QString &key) = 0;
    virtual void setChangedAction(std::function<void()> action) = 0;
    virtual QStringList enabledCategories() const = 0;
};

// Its presence switches on the pane's stored base font ("baseFontData"), which it writes.
class FontSelector {
public:
    virtual ~FontSelector() = default;
    // Shows the pane's current base font.
    virtual void updateFontName() = 0;
    // Follows the font changes of the pane's main content view (once the pane's interface is built).
    virtual void observeMainContentView() = 0;
};
