/*
 * Maps pane names to pane classes in one table for the whole process and creates controllers
 * through the class's factory; a class has to be registered before its name is looked up.
 */
#include "app/panes/FunctionPaneRegistry.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "model/FunctionPaneDescription.h"

#include <QHash>
#include <QtDebug>

namespace {

QHash<QString, std::shared_ptr<const FunctionPaneClass>> &classes()
{
    // Built on first use, so registrations made during static initialisation find it ready.
    static QHash<QString, std::shared_ptr<const FunctionPaneClass>> registered;
    return registered;
}

} // namespace

void FunctionPaneRegistry::registerClass(FunctionPaneClass paneClass)
{
    // The name is copied before the move empties it. Registering a name again replaces its class,
    // which ends the life of pointers obtained from classNamed().
    const QString name = paneClass.name;
    classes().insert(name, std::make_shared<const FunctionPaneClass>(std::move(paneClass)));
}

void FunctionPaneRegistry::unregisterClass(const QString &name)
{
    classes().remove(name);
}

const FunctionPaneClass *FunctionPaneRegistry::classNamed(const QString &name)
{
    const auto found = classes().constFind(name);
    return found == classes().constEnd() ? nullptr : found->get();
}

const FunctionPaneClass *functionPaneClassForDescription(const FunctionPaneDescription &description)
{
    const FunctionPaneClass *paneClass = FunctionPaneRegistry::classNamed(description.functionPaneName());
    if (!paneClass)
        qWarning().noquote()
            << QStringLiteral("No Function Pane for Pane Name %1").arg(description.functionPaneName());
    return paneClass;
}

std::unique_ptr<BaseFunctionPaneController>
functionPaneForDescription(const std::shared_ptr<FunctionPaneDescription> &description)
{
    if (!description)
        return nullptr;
    const FunctionPaneClass *paneClass = functionPaneClassForDescription(*description);
    // A class without a factory gives null too, but without the warning.
    if (!paneClass || !paneClass->create)
        return nullptr;
    return paneClass->create(description);
}
