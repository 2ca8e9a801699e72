/*
 * Connects the optional pieces of a configurable pane and derives its fonts. nibDidLoad prepares
 * the selectors and then enters the base's set-up, which calls populateBottomButtonBar when there
 * is a bottom bar; the Options button and its bubble are made there if an options view has been
 * set by then. The fonts start from normalFont, which looks up the stored font anew on each call.
 * The cached attribute maps do not, so a changed font reaches them only after
 * resetCachedFontAttributes.
 */
#include "app/panes/BaseOptionsAndFontsFunctionPaneController.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PaneOptionSelectors.h"
#include "app/ui/ChartOptionWidget.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

BaseOptionsAndFontsFunctionPaneController::BaseOptionsAndFontsFunctionPaneController(
    std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

BaseOptionsAndFontsFunctionPaneController::~BaseOptionsAndFontsFunctionPaneController()
{
    // Left to its Qt parent, the bubble would be deleted only in the QObject destructor, after
    // this class's members are gone. If it no longer exists the pointer is null and delete does
    // nothing.
    delete m_optionWidget.data(); // hands the options view back before the pane's interface goes
}

void BaseOptionsAndFontsFunctionPaneController::nibDidLoad()
{
    // One prefix serves both selectors: "Chart" would give "Chart_EventSelector" and
    // "Chart_HistoryCategorySelector". Changing the prefix or a suffix separates the pane from
    // selections kept under the old key.
    const QString prefix = nameForSavingPreferences();
    if (m_eventSelectorView) {
        m_eventSelectorView->setIdentifier(prefix + QStringLiteral("_EventSelector"));
        // The lambda calls a virtual method, so a subclass's override runs. It holds a plain
        // pointer to the pane, which must outlive the selector's last change.
        m_eventSelectorView->setChangedAction([this] { eventSelectorChanged(); });
    }
    if (m_historyCategorySelectorView) {
        m_historyCategorySelectorView->setKeyForPreferenceSaving(prefix +
                                                                 QStringLiteral("_HistoryCategorySelector"));
        m_historyCategorySelectorView->setChangedAction([this] { historyCategorySelectorChanged(); });
    }
    if (m_fontSelectorView) {
        m_fontSelectorView->observeMainContentView();
        m_fontSelectorView->updateFontName();
    }
    // Called last because the base fills the bar and sets the focus, and the selectors should have
    // their keys by then.
    BaseFunctionPaneController::nibDidLoad();
}

void BaseOptionsAndFontsFunctionPaneController::eventSelectorChanged() {}

void BaseOptionsAndFontsFunctionPaneController::historyCategorySelectorChanged() {}

void BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(ButtonBar *bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    // The options view must be set before the bar is filled; one set later gets no button until
    // the next filling.
    if (!m_optionsView)
        return;
    auto *button = new ButtonBarButton(
        Images::imageNamed(QStringLiteral("OptionsButton.png")),
        localizedString(QStringLiteral("_BaseOptionsAndFontsFunctionPaneController_OptionsButtonToolTip")),
        [this] { openOptionsWidget(); }, 32);
    button->setObjectName(QStringLiteral("optionsButton"));
    m_optionsButton = button;
    // Fitted to the bar's height and placed at the right end. If no other control came before it
    // there, it spans from 52 to 20 points from the edge: 12 reserved, 8 gap, 32 wide.
    bar->addView(button, true, true);
    // A new filling cycle discards the old button with its holder, while the bubble belongs to the
    // pane and is reused.
    if (!m_optionWidget)
        m_optionWidget = new ChartOptionWidget(m_optionsView, this);
}

void BaseOptionsAndFontsFunctionPaneController::setOptionsViewSizedToFit(QWidget *view, QWidget *parent)
{
    view->setParent(parent);
    view->hide();
    // A plain widget without a layout has an invalid size hint, so the view's contents have to be
    // laid out before this call.
    view->resize(view->sizeHint());
    setOptionsView(view);
}

ChartOptionWidget *BaseOptionsAndFontsFunctionPaneController::optionWidget() const
{
    return m_optionWidget;
}

ButtonBarButton *BaseOptionsAndFontsFunctionPaneController::optionsButton() const
{
    return m_optionsButton;
}

void BaseOptionsAndFontsFunctionPaneController::openOptionsWidget()
{
    // Both pointers turn null when their widget is deleted, so the call does nothing without an
    // options view or after the bar has dropped the button.
    if (m_optionWidget && m_optionsButton)
        m_optionWidget->showAttachedToView(m_optionsButton, QSize(-1, -1), 1);
}

QString BaseOptionsAndFontsFunctionPaneController::createStringWithNumberOfTabs(int count)
{
    // Zero and negative counts give an empty string.
    return count > 0 ? QString(count, QLatin1Char('\t')) : QString();
}

double BaseOptionsAndFontsFunctionPaneController::relativeFontScaleFactor() const
{
    // The base font gives 1.0 and a 15 point font 1.5.
    return normalFont().pointSizeF() / 10.0;
}

QFont BaseOptionsAndFontsFunctionPaneController::baseFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(10);
    return font;
}

// Empties every slot together, since all the maps derive from normalFont. A newly added cached map
// needs its reset here too, or it would keep the old font.
void BaseOptionsAndFontsFunctionPaneController::resetCachedFontAttributes()
{
    m_cachedNormalFontAttributes.reset();
    m_cachedBoldFontAttributes.reset();
    m_cachedLargerBoldFontAttributes.reset();
    m_cachedHeadlineFontAttributes.reset();
    m_cachedItalicFontAttributes.reset();
}

QString BaseOptionsAndFontsFunctionPaneController::normalFontName() const
{
    return normalFont().family();
}

QFont BaseOptionsAndFontsFunctionPaneController::normalFont() const
{
    if (!m_fontSelectorView)
        return baseFont();
    const QByteArray data = valueForKey(QStringLiteral("baseFontData")).toByteArray();
    if (!data.isEmpty()) {
        // A failed read, or a value that is not a QFont, falls through to the base font, so
        // callers need no error handling.
        const Result<QVariant> font =
            KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSFont")});
        if (font && font->typeId() == QMetaType::QFont)
            return font->value<QFont>();
    }
    return baseFont();
}

namespace {

// These helpers take the font by value and change only that copy, so they can be chained:
// boldFontOfSize resizes first and then emboldens the result.
QFont resized(QFont font, double size)
{
    font.setPointSizeF(size);
    return font;
}

QFont emboldened(QFont font)
{
    font.setBold(true);
    return font;
}

QFont italicised(QFont font)
{
    font.setItalic(true);
    return font;
}

} // namespace

QFont BaseOptionsAndFontsFunctionPaneController::normalFontOfSize(double size) const
{
    return resized(normalFont(), size);
}

QFont BaseOptionsAndFontsFunctionPaneController::boldFont() const
{
    return emboldened(normalFont());
}

QFont BaseOptionsAndFontsFunctionPaneController::boldFontOfSize(double size) const
{
    return emboldened(normalFontOfSize(size));
}

QFont BaseOptionsAndFontsFunctionPaneController::italicFont() const
{
    return italicised(normalFont());
}

QFont BaseOptionsAndFontsFunctionPaneController::italicFontOfSize(double size) const
{
    return italicised(normalFontOfSize(size));
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::attributesWithFont(const QFont &font)
{
    return {{fontAttributeName(), font}};
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::normalFontAttributesOfSize(double size) const
{
    return attributesWithFont(normalFontOfSize(size));
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::boldFontAttributesOfSize(double size) const
{
    return attributesWithFont(boldFontOfSize(size));
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::italicFrontAttributesWithSize(double size) const
{
    return attributesWithFont(italicFontOfSize(size));
}

// The font argument is evaluated before the slot is tested. The callers therefore check the slot
// themselves first, which spares them reading the stored font when the map is already there.
QVariantMap BaseOptionsAndFontsFunctionPaneController::cached(std::optional<QVariantMap> &slot,
                                                              const QFont &font) const
{
    if (!slot)
        slot = attributesWithFont(font);
    return *slot;
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::headlineFontAttributes() const
{
    if (m_cachedHeadlineFontAttributes)
        return *m_cachedHeadlineFontAttributes;
    // Kept in a local so that the face and the size come from a single read of the stored font. A
    // 10 point font gives a 15 point headline.
    const QFont bold = boldFont();
    return cached(m_cachedHeadlineFontAttributes, resized(bold, bold.pointSizeF() * 1.5));
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::normalFontAttributes() const
{
    return m_cachedNormalFontAttributes ? *m_cachedNormalFontAttributes
                                        : cached(m_cachedNormalFontAttributes, normalFont());
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::italicFontAttributes() const
{
    return m_cachedItalicFontAttributes ? *m_cachedItalicFontAttributes
                                        : cached(m_cachedItalicFontAttributes, italicFont());
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::boldFontAttributes() const
{
    return m_cachedBoldFontAttributes ? *m_cachedBoldFontAttributes
                                      : cached(m_cachedBoldFontAttributes, boldFont());
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::largerBoldFontAttributes() const
{
    if (m_cachedLargerBoldFontAttributes)
        return *m_cachedLargerBoldFontAttributes;
    const QFont bold = boldFont();
    // The same scheme with a smaller step: 10 points become 12.
    return cached(m_cachedLargerBoldFontAttributes, resized(bold, bold.pointSizeF() * 1.2));
}

QVariantMap BaseOptionsAndFontsFunctionPaneController::additionalAttributesForFontAttributes() const
{
    return {};
}

QWidget *BaseOptionsAndFontsFunctionPaneController::mainContentView() const
{
    return nullptr;
}
