#pragma once
// A content view of a switchable sub view: a nib-loading view that also knows the sub-view
// controller that made it and the user info handed over then. Subclasses name their interface
// file; their nibDidLoad and contentViewDidAddToSuperView run before the user info and the host are
// set. Classes are made by name from the registry below; an unregistered name makes nothing.
//
// The view does not own its host (the host's content view owns the view), so closing the sub view
// frees both.

#include "app/ui/NibLoadingView.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class BaseFunctionPaneContainerSubViewSwitchableContentController;

class BaseSwitchableContentView : public NibLoadingView {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<BaseSwitchableContentView>()>;

    BaseSwitchableContentView();
    ~BaseSwitchableContentView() override;

    // Loads the view into the superview first, then keeps the user info and the host.
    void initWithSuperviewAndUserInfoAndDetailsSubView(
        QWidget *superview, const QVariant &userInfo,
        BaseFunctionPaneContainerSubViewSwitchableContentController *host);

    const QVariant &userInfo() const { return m_userInfo; }
    BaseFunctionPaneContainerSubViewSwitchableContentController *hostSubViewController() const;

    static void registerClass(const QString &className, Factory factory);
    static void unregisterClass(const QString &className);
    // A new, not yet initialised view of the class; nullptr for an unknown or empty name.
    static std::unique_ptr<BaseSwitchableContentView> createViewOfClass(const QString &className);

private:
    QVariant m_userInfo;
    QPointer<BaseFunctionPaneContainerSubViewSwitchableContentController> m_hostSubViewController;
};
