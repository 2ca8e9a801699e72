#pragma once
// The pane base of panes that show data in a configurable way (charts, reports, lists, the map):
// an Options button in the bottom bar opening a floating bubble around the pane's options view,
// an event selector and a history-category selector whose selections are kept per pane class, and
// a base font from which every font and text attribute of the pane is derived. Each piece is there
// only when the pane's interface provides it.

#include "app/panes/BaseFunctionPaneController.h"

#include <QFont>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class ButtonBarButton;
class ChartOptionWidget;
class EventSelector;
class FontSelector;
class HistoryCategorySelector;

class BaseOptionsAndFontsFunctionPaneController : public BaseFunctionPaneController {
    Q_OBJECT
public:
    // A text attribute map holds the font under this key.
    static QString fontAttributeName() { return QStringLiteral("NSFont"); }

    explicit BaseOptionsAndFontsFunctionPaneController(std::shared_ptr<FunctionPaneDescription> description);
    ~BaseOptionsAndFontsFunctionPaneController() override;

    // Gives the selectors their keys and change actions, then the base's set-up.
    void nibDidLoad() override;
    // The base's buttons, then the Options button and its bubble when there is an options view.
    void populateBottomButtonBar(ButtonBar *bar) override;

    EventSelector *eventSelectorView() const { return m_eventSelectorView; }
    virtual void eventSelectorChanged();
    HistoryCategorySelector *historyCategorySelectorView() const { return m_historyCategorySelectorView; }
    virtual void historyCategorySelectorChanged();

    // Shows the options bubble with its lower right corner at the point (25, 25) of the button.
    void openOptionsWidget();
    QWidget *optionsView() const { return m_optionsView; }
    ButtonBarButton *optionsButton() const;
    ChartOptionWidget *optionWidget() const;

    static QString createStringWithNumberOfTabs(int count);
    // normalFont's size divided by 10.
    double relativeFontScaleFactor() const;

    // "Helvetica" at 10 points.
    static QFont baseFont();
    void resetCachedFontAttributes();
    QString normalFontName() const;
    // The base font, or with a font selector the stored "baseFontData" when it reads as a font.
    QFont normalFont() const;
    QFont normalFontOfSize(double size) const;
    QFont boldFont() const;
    QFont boldFontOfSize(double size) const;
    QFont italicFont() const;
    QFont italicFontOfSize(double size) const;

    // New maps each time.
    QVariantMap normalFontAttributesOfSize(double size) const;
    QVariantMap boldFontAttributesOfSize(double size) const;
    QVariantMap italicFrontAttributesWithSize(double size) const;
    // Cached until resetCachedFontAttributes.
    QVariantMap headlineFontAttributes() const;
    QVariantMap normalFontAttributes() const;
    QVariantMap italicFontAttributes() const;
    QVariantMap boldFontAttributes() const;
    QVariantMap largerBoldFontAttributes() const;
    virtual QVariantMap additionalAttributesForFontAttributes() const;
    // The pane's main drawing view; none here.
    virtual QWidget *mainContentView() const;

protected:
    // The pieces of the pane's interface, set while it is built (the pane keeps owning them).
    void setOptionsView(QWidget *view) { m_optionsView = view; }
    // Puts a laid-out options view, built without a size of its own, hidden under `parent` and
    // sizes it to its contents: the bubble takes the view's size, not a new widget's default one.
    void setOptionsViewSizedToFit(QWidget *view, QWidget *parent);
    void setEventSelectorView(EventSelector *selector) { m_eventSelectorView = selector; }
    void setHistoryCategorySelectorView(HistoryCategorySelector *selector)
    {
        m_historyCategorySelectorView = selector;
    }
    void setFontSelectorView(FontSelector *selector) { m_fontSelectorView = selector; }

private:
    static QVariantMap attributesWithFont(const QFont &font);
    QVariantMap cached(std::optional<QVariantMap> &slot, const QFont &font) const;

    QPointer<QWidget> m_optionsView;
    EventSelector *m_eventSelectorView = nullptr;                     // not owned
    HistoryCategorySelector *m_historyCategorySelectorView = nullptr; // not owned
    FontSelector *m_fontSelectorView = nullptr;                       // not owned
    QPointer<ButtonBarButton> m_optionsButton;                        // belongs to the bar
    QPointer<ChartOptionWidget> m_optionWidget;                       // owned through the Qt parent
    mutable std::optional<QVariantMap> m_cachedNormalFontAttributes;
    mutable std::optional<QVariantMap> m_cachedBoldFontAttributes;
    mutable std::optional<QVariantMap> m_cachedLargerBoldFontAttributes;
    mutable std::optional<QVariantMap> m_cachedHeadlineFontAttributes;
    mutable std::optional<QVariantMap> m_cachedItalicFontAttributes;
};
