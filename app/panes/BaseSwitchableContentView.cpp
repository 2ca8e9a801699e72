/*
 * Makes content views by class name from one table of factories shared by the whole program, and
 * ties a view to its user info and host. A class has to be registered before createViewOfClass can
 * make it, and the new view still needs its init call.
 */
#include "app/panes/BaseSwitchableContentView.h"

#include "app/panes/BaseFunctionPaneContainerSubViewSwitchableContentController.h"

#include <QHash>

namespace {

QHash<QString, BaseSwitchableContentView::Factory> &contentViewClasses()
{
    // Created on first use, so a registration made during static initialisation of another source
    // file finds the table ready.
    static QHash<QString, BaseSwitchableContentView::Factory> registered;
    return registered;
}

} // namespace

BaseSwitchableContentView::BaseSwitchableContentView() = default;
BaseSwitchableContentView::~BaseSwitchableContentView() = default;

void BaseSwitchableContentView::initWithSuperviewAndUserInfoAndDetailsSubView(
    QWidget *superview, const QVariant &userInfo,
    BaseFunctionPaneContainerSubViewSwitchableContentController *host)
{
    initWithSuperview(superview);
    m_userInfo = userInfo;
    m_hostSubViewController = host;
}

BaseFunctionPaneContainerSubViewSwitchableContentController *
BaseSwitchableContentView::hostSubViewController() const
{
    return m_hostSubViewController;
}

void BaseSwitchableContentView::registerClass(const QString &className, Factory factory)
{
    // Registering a name again replaces its earlier factory.
    contentViewClasses().insert(className, std::move(factory));
}

void BaseSwitchableContentView::unregisterClass(const QString &className)
{
    contentViewClasses().remove(className);
}

std::unique_ptr<BaseSwitchableContentView>
BaseSwitchableContentView::createViewOfClass(const QString &className)
{
    // An unknown name gives an empty function, which tests as false.
    const Factory factory = contentViewClasses().value(className);
    return factory ? factory() : nullptr;
}
