#pragma once
// The editor of one web link: its title and address, the linked page in an embedded web view that
// reloads when the address changes, and a button that opens the address in the user's browser.
// Only http and https pages load and open; any other address shows and opens nothing.

#include "editing/media/EditMediaPane.h"

#include "platform/controllers/KeyPathObserver.h"

#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

class ButtonBarButton;
class MediaURL;
class QWebEngineView;

class EditMediaURLPane final : public EditMediaPane {
    Q_OBJECT
public:
    explicit EditMediaURLPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditMediaURLPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("EditMediaURLPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditMediaURLPaneV3"); }

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};

class EditMediaURLPane_StandardInfo final : public EditMediaStandardInfo {
    Q_OBJECT
public:
    EditMediaURLPane_StandardInfo() : EditMediaStandardInfo(160) {}
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditMediaURLPane_StandardInfo.nib"); }
    QLineEdit *urlField() const { return m_urlField; }

protected:
    void addRows(QFormLayout *form, BaseMedia *media) override;

private:
    QPointer<QLineEdit> m_urlField;
};

class EditMediaURLPane_WebView final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditMediaURLPane_WebView();
    ~EditMediaURLPane_WebView() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditMediaURLPane_WebView.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;

    MediaURL *mediaObject() const;
    QWebEngineView *webView() const { return m_webView; }
    ButtonBarButton *safariButton() const { return m_safariButton; }
    // The address last handed to the web view; empty when nothing was loaded.
    QUrl loadedUrl() const { return m_loadedUrl; }

    // Loads the medium's address when it is an http or https one, else clears the view.
    void loadAddress();
    void openInSafari();

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<QWebEngineView> m_webView;
    QPointer<ButtonBarButton> m_safariButton;
    KeyPathObserver m_urlObserver;
    QUrl m_loadedUrl;
};
