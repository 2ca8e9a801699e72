#include "app/panes/SubViewControllerRegistry.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QHash>

namespace {

QHash<QString, SubViewControllerClass> &classes()
{
    static QHash<QString, SubViewControllerClass> registered;
    return registered;
}

} // namespace

void SubViewControllerRegistry::registerClass(SubViewControllerClass subViewClass)
{
    const QString name = subViewClass.name;
    classes().insert(name, std::move(subViewClass));
}

void SubViewControllerRegistry::unregisterClass(const QString &name)
{
    classes().remove(name);
}

const SubViewControllerClass *SubViewControllerRegistry::classNamed(const QString &name)
{
    const auto it = classes().constFind(name);
    return it == classes().constEnd() ? nullptr : &it.value();
}
