#pragma once
// A sub view whose content area shows one content view at a time, made by class name, and that
// can show a spinning indicator in its middle while content is prepared. Making a new content view
// always frees the previous one first; closing the sub view frees the shown one with it.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QPointer>
#include <QVariant>

class BaseSwitchableContentView;

class BaseFunctionPaneContainerSubViewSwitchableContentController
    : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static constexpr int loadingIndicatorSize = 32;

    BaseFunctionPaneContainerSubViewSwitchableContentController();
    ~BaseFunctionPaneContainerSubViewSwitchableContentController() override;

    QString nibName() const override
    {
        return QStringLiteral("FunctionPaneContainerSubViewSwitchableContentController.nib");
    }

    // Frees the current view, then shows a new one of the class with the user info; a nil or
    // unknown class name leaves the sub view without content.
    void instantiateContentViewWithClassNameWithUserInfo(const QString &className, const QVariant &userInfo);
    void removeCurrentView();
    BaseSwitchableContentView *currentView() const;

    // At most one indicator, centred in the content view and staying centred.
    void displayLoadingIndicator();
    void removeLoadingIndicator();
    QWidget *loadingIndicator() const { return m_loadingIndicator; }

protected:
    QWidget *buildContentView(const QString &nibName) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreLoadingIndicator();

    QPointer<BaseSwitchableContentView> m_currentView;
    QPointer<QWidget> m_loadingIndicator;
};
