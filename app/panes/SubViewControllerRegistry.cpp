/*
 * Keeps the sub-view classes in one hash that is created on first use, so registration works even
 * during static initialization.
 */
#include "app/panes/SubViewControllerRegistry.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QHash>

namespace {

QHash<QString, SubViewControllerClass> &subViewClasses()
{
    static QHash<QString, SubViewControllerClass> registered;
    return registered;
}

} // namespace

void SubViewControllerRegistry::registerClass(SubViewControllerClass subViewClass)
{
    const QString name = subViewClass.name;
    // Registering a name again replaces the earlier class.
    subViewClasses().insert(name, std::move(subViewClass));
}

void SubViewControllerRegistry::unregisterClass(const QString &name)
{
    subViewClasses().remove(name);
}

const SubViewControllerClass *SubViewControllerRegistry::classNamed(const QString &name)
{
    const auto it = subViewClasses().constFind(name);
    // The pointer leads into the hash; do not keep it across a later registration or removal.
    return it == subViewClasses().constEnd() ? nullptr : &it.value();
}
