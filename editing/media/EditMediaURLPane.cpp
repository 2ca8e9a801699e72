/*
 * Edits a web link in two sub views that meet in the model, not in direct calls. The address field
 * is bound to the medium's url key, and the web view's sub view observes that same key, so a
 * changed address reaches loadAddress through the medium. There it has to pass
 * MediaEditing::browsableAddress before it is loaded. Navigations that start later, from links or
 * redirects, are judged by the page class below.
 */
#include "editing/media/EditMediaURLPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/MediaURL.h"
#include "platform/images/Images.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// A page that follows only http and https navigations, whatever a loaded page asks for.
class WebLinkPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // The frame flag is ignored, so the rule holds for embedded frames as well as for the page
    // itself.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        const QString scheme = url.scheme().toLower();
        return scheme == u"http" || scheme == u"https" || url.toString() == u"about:blank";
    }
};

} // namespace

EditMediaURLPane::EditMediaURLPane(std::shared_ptr<FunctionPaneDescription> description)
    : EditMediaPane(std::move(description))
{
}

EditMediaURLPane::~EditMediaURLPane() = default;

QString EditMediaURLPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return displayNameWithKey(description, "_EditMediaURLPaneName");
}

QImage EditMediaURLPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"Media.png"_s);
}

QList<ObjectEditorPane::SubViewPlace> EditMediaURLPane::subViewPlaces() const
{
    return pictureLikePlaces(u"EditMediaURLPane_StandardInfo"_s, u"EditMediaURLPane_WebView"_s);
}

QString EditMediaURLPane_StandardInfo::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaURLPane_StandardInfoSubViewName");
}

void EditMediaURLPane_StandardInfo::addRows(QFormLayout *form, BaseMedia *media)
{
    m_urlField = new QLineEdit;
    m_urlField->setObjectName(u"url"_s);
    m_urlField->setPlaceholderText(u"https://"_s);
    form->addRow(MediaEditing::string("_EditMediaURLPane_AddressLabel"), m_urlField);
    // The cast gives null for a medium that is not a web link.
    EditPersonSubViews::bindField(m_urlField, dynamic_cast<MediaURL *>(media), u"url"_s);
    QWidget::setTabOrder(titleField(), m_urlField);
    // The address field now ends this sub view's tab chain, which so far ended with the fields
    // above it.
    setLastKeyView(m_urlField);
}

EditMediaURLPane_WebView::EditMediaURLPane_WebView() = default;

EditMediaURLPane_WebView::~EditMediaURLPane_WebView()
{
    // The callback captures this, and m_loadedUrl, declared after the observer, is destroyed
    // before it; stopping here rules out a late call into dead members.
    m_urlObserver.stop();
}

QString EditMediaURLPane_WebView::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaURLPane_WebViewSubViewName");
}

QVariant EditMediaURLPane_WebView::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 200);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedSizeString();
    return BaseFunctionPaneContainerSubViewController::defaultValueForKey(key);
}

MediaURL *EditMediaURLPane_WebView::mediaObject() const
{
    return dynamic_cast<MediaURL *>(paneMediaObject(*this));
}

QWidget *EditMediaURLPane_WebView::buildContentView(const QString &)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new QWebEngineView(content);
    // The custom page has to be in place before loadAddress runs, so that the first load already
    // goes through its check. The view is its parent and deletes it.
    m_webView->setPage(new WebLinkPage(m_webView));
    layout->addWidget(m_webView);
    if (MediaURL *media = mediaObject())
        m_urlObserver.observe(media, u"url"_s, [this] { loadAddress(); });
    loadAddress();
    return content;
}

void EditMediaURLPane_WebView::loadAddress()
{
    const MediaURL *media = mediaObject();
    const std::optional<QUrl> url = media ? MediaEditing::browsableAddress(media->url()) : std::nullopt;
    // The QPointer turns null once the widget is gone, so a notification that comes later ends
    // here.
    if (!m_webView)
        return;
    if (!url) {
        // A view that never loaded an address is left alone.
        if (!m_loadedUrl.isEmpty())
            m_webView->setHtml(QString());
        m_loadedUrl = QUrl();
        return;
    }
    m_loadedUrl = *url;
    m_webView->load(*url);
}

void EditMediaURLPane_WebView::populateBottomButtonBar()
{
    BaseFunctionPaneContainerSubViewController::populateBottomButtonBar();
    ButtonBar *bar = bottomButtonBar();
    // Without a bar no button is made, and safariButton() stays null.
    if (!bar)
        return;
    m_safariButton = new ButtonBarButton(
        Images::imageNamed(u"Safari.png"_s), MediaEditing::string("_EditMediaURLPane_OpenInBrowserToolTip"),
        [this] { openInSafari(); }, 20);
    bar->addView(m_safariButton, true, true);
}

void EditMediaURLPane_WebView::openInSafari()
{
    if (const MediaURL *media = mediaObject())
        MediaEditing::openInBrowser(media->url());
}
