/*
 * Makes descriptions whose attributes start out empty; callers such as Family and FamilyEvent fill
 * them after create(), and the context must outlive its use through the plain pointer.
 */
#include "model/FunctionPaneDescription.h"

FunctionPaneDescription::FunctionPaneDescription(const QString &functionPaneName,
                                                 ObjectContext *managedObjectContext)
    : m_functionPaneName(functionPaneName), m_managedObjectContext(managedObjectContext)
{
}

std::shared_ptr<FunctionPaneDescription> FunctionPaneDescription::create(const QString &functionPaneName,
                                                                         ObjectContext *managedObjectContext)
{
    return std::make_shared<FunctionPaneDescription>(functionPaneName, managedObjectContext);
}
