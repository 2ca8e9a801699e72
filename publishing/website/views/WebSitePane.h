#pragma once
// The first step of publishing the tree as a web site: the theme, the site language, the saved
// charts to include and the site options. Next stores the settings and hands a copy of them, the
// web site description, to the publishing pane named by the attribute "followUpPaneClassName".
//
// The settings are kept per document under "<store identity>_WebSitePane_webSiteProperties": the
// identity is the document store's UUID, which a new document has from its start and keeps when it
// is saved, moved or renamed. Edits reach the setting at Next and when the pane goes.

#include "app/panes/BaseFunctionPaneController.h"
#include "publishing/website/WebSiteChart.h"
#include "publishing/website/WebSiteTheme.h"

#include <QList>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class WebSitePane final : public BaseFunctionPaneController {
    Q_OBJECT
public:
    static QString webSitePropertiesKey() { return QStringLiteral("webSiteProperties"); }
    static QString webSiteDescriptionKey() { return QStringLiteral("webSiteDescription"); }
    static QString followUpPaneClassNameKey() { return QStringLiteral("followUpPaneClassName"); }

    explicit WebSitePane(std::shared_ptr<FunctionPaneDescription> description);
    ~WebSitePane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    // The settings with every missing key set to its default (the stored values stay).
    static QVariantMap settingsWithDefaults(const QVariantMap &stored);

    QString nibName() const override { return QStringLiteral("WebSitePane.nib"); }
    void nibDidLoad() override;
    void contentViewDidAddToSuperView() override;
    int pathPaneBackgroundMode() const override { return 3; }
    bool outerScrollViewForPane() const override { return true; }
    bool automaticallyHideScrollBarsOnOuterScrollViewForPane() const override { return true; }
    void populateBottomButtonBar(ButtonBar *bar) override;
    QString globalKeyForKey(const QString &key) const override;
    QVariant defaultValueForKey(const QString &key) const override;

    // Next: stores the settings and shows the follow-up pane with the description.
    void openSavePane();

    // What the interface shows and edits.
    const QVariantMap &settings() const { return m_settings; }
    const QList<WebSiteTheme> &themes() const { return m_themes; }
    const QList<WebSiteChart> &charts() const { return m_charts; }
    QPushButton *saveButton() const { return m_saveButton; }
    QListWidget *themesList() const { return m_themesList; }
    QListWidget *chartsList() const { return m_chartsList; }
    QComboBox *languagesButton() const { return m_languagesButton; }

protected:
    QWidget *buildInterface(const QString &nibName) override;

private:
    void storeSettings();
    void showSettings();
    // Reads the controls into the settings.
    void takeSettingsFromControls();

    QString m_documentIdentity;
    QVariantMap m_settings;
    QList<WebSiteTheme> m_themes;
    QList<WebSiteChart> m_charts;
    QStringList m_localizations;
    QListWidget *m_themesList = nullptr;
    QListWidget *m_chartsList = nullptr;
    QComboBox *m_languagesButton = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QList<std::pair<QString, QCheckBox *>> m_flags;
    QList<std::pair<QString, QLineEdit *>> m_contactFields;
    QPushButton *m_saveButton = nullptr;
    bool m_loaded = false;
};
