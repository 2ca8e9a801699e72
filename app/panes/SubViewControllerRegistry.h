#pragma once
// Sub-view classes by name, as panes store them in "openFunctionPaneNames": each registers what the
// container asks of the class without an instance (display name, whether it can close or move).
// An unregistered name yields nothing.

#include <QString>

#include <functional>
#include <memory>

class BaseFunctionPaneContainerSubViewController;

struct SubViewControllerClass {
    QString name;
    std::function<std::unique_ptr<BaseFunctionPaneContainerSubViewController>()> create;
    std::function<QString()> subViewDisplayName;
    std::function<bool()> canClose;
    std::function<bool()> canBeMoved;
};

namespace SubViewControllerRegistry {

void registerClass(SubViewControllerClass subViewClass);

// Registers T under the name with T's static subViewDisplayName, canClose and canBeMoved.
template <typename T> void registerClass(const QString &name)
{
    registerClass(SubViewControllerClass{name, [] { return std::make_unique<T>(); },
                                         [] { return T::subViewDisplayName(); }, [] { return T::canClose(); },
                                         [] { return T::canBeMoved(); }});
}

void unregisterClass(const QString &name);
// nullptr for a name nobody registered.
const SubViewControllerClass *classNamed(const QString &name);

} // namespace SubViewControllerRegistry
