#pragma once
// Pane classes by name. Every pane class registers itself under its class name at start-up with what
// the framework asks of the class without an instance (display name and icon for a description,
// whether it shows the loading screen); descriptions name the class, and
// functionPaneForDescription makes the pane. A name nobody registered logs
// "No Function Pane for Pane Name <name>" and yields no pane.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class BaseFunctionPaneController;
class FunctionPaneDescription;

struct FunctionPaneClass {
    QString name;
    std::function<std::unique_ptr<BaseFunctionPaneController>(
        const std::shared_ptr<FunctionPaneDescription> &)>
        create;
    std::function<QString(const FunctionPaneDescription &)> displayNameWithDescription;
    std::function<QImage(const FunctionPaneDescription &)> displayIconWithDescription;
    std::function<bool()> displayLoadingScreenPriorToOpen;
};

namespace FunctionPaneRegistry {

// Registers (or replaces) a class.
void registerClass(FunctionPaneClass paneClass);

// Registers T under the name with T's static displayNameWithDescription, displayIconWithDescription
// and displayLoadingScreenPriorToOpen (those of the base unless T hides them).
template <typename T> void registerClass(const QString &name)
{
    registerClass(FunctionPaneClass{
        name,
        [](const std::shared_ptr<FunctionPaneDescription> &description)
            -> std::unique_ptr<BaseFunctionPaneController> { return std::make_unique<T>(description); },
        [](const FunctionPaneDescription &description) { return T::displayNameWithDescription(description); },
        [](const FunctionPaneDescription &description) { return T::displayIconWithDescription(description); },
        [] { return T::displayLoadingScreenPriorToOpen(); }});
}

void unregisterClass(const QString &name);
// nullptr when no class of that name is registered (nothing is logged).
const FunctionPaneClass *classNamed(const QString &name);

} // namespace FunctionPaneRegistry

// The class the description names; nullptr (after the log line) when there is none.
const FunctionPaneClass *functionPaneClassForDescription(const FunctionPaneDescription &description);
// A new pane of that class made from the description itself; the caller owns it. nullptr when the
// class is missing.
std::unique_ptr<BaseFunctionPaneController>
functionPaneForDescription(const std::shared_ptr<FunctionPaneDescription> &description);
