#include "editing/sources/EditSourcePane_ObjectsWithSource.h"

#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ObjectSelectionWidget.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/sources/EditSourcePane.h"
#include "editing/subviews/SharedSubViews.h"
#include "model/Source.h"
#include "model/SourceContainer.h"
#include "model/SourceRelation.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"

#include <QMenu>

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

EditSourcePane_ObjectsWithSource::EditSourcePane_ObjectsWithSource() = default;
EditSourcePane_ObjectsWithSource::~EditSourcePane_ObjectsWithSource() = default;

QString EditSourcePane_ObjectsWithSource::subViewDisplayName()
{
    return localizedString(str("_EditSourcePane_ObjectsWithSourceSubViewName"));
}

QVariant EditSourcePane_ObjectsWithSource::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(150, 150);
    return RelationshipListSubView::defaultValueForKey(key);
}

Source *EditSourcePane_ObjectsWithSource::sourceObject() const
{
    return EditSourcePane::sourceOfPane(functionPane());
}

ManagedObject *EditSourcePane_ObjectsWithSource::ownerObject() const
{
    return sourceObject();
}

RelationshipListSubView::ListSetup EditSourcePane_ObjectsWithSource::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = str("sourceRelations");
    setup.arrayControllerKey = str("ObjectsWithSourceArrayController");
    setup.emptyListKey = str("_EditSourcePane_ObjectsWithSource_EmptyListInformativeString");
    ArrayTableModel::Column description;
    description.identifier = str("object");
    description.keyPath = str("sourceContainer.objectDescription");
    description.title = localizedString(str("_EditSourcePane_ObjectsWithSource_ObjectColumnTitle"));
    ArrayTableModel::Column page;
    page.identifier = str("page");
    page.keyPath = str("page");
    page.title = localizedString(str("_SharedSubViews_Source_PageColumnTitle"));
    page.editable = true;
    setup.columns = {SharedSubViews::imageColumn(str("labelIcon"), str("sourceContainer.labelImage"),
                                                 str("LabelTableHeader.png"), str("sourceContainer.label.title")),
                     SharedSubViews::imageColumn(str("objectIcon"), str("sourceContainer.objectIcon"),
                                                 str("PersonEventTableHeader.png"), str("sourceContainer.className")),
                     description, page, SharedSubViews::certaintyColumn()};
    return setup;
}

QWidget *EditSourcePane_ObjectsWithSource::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    setTypeMenu(str("certainty"), SharedSubViews::certaintyItems(), str("certainty"));
    SharedSubViews::resizeColumns(tableView(), {{str("object"), 260}, {str("page"), 70}});
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeObject();
                                          return true;
                                      },
                                      {}});
    return content;
}

void EditSourcePane_ObjectsWithSource::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    addListButtons([this] { addObject(); },
                   localizedString(str("_EditSourcePane_ObjectsWithSource_AddButtonToolTip")),
                   [this] { removeObject(); },
                   localizedString(str("_EditSourcePane_ObjectsWithSource_RemoveButtonToolTip")),
                   [this] { editObject(); }, QString());
}

void EditSourcePane_ObjectsWithSource::addObject()
{
    if (!sourceObject() || !managedObjectContext())
        return;
    if (!m_objectSelectionWidget) {
        m_objectSelectionWidget = new ObjectSelectionWidget(managedObjectContext(), this);
        m_objectSelectionWidget->setEntityNameToFetch(str("SourceContainer"));
        m_objectSelectionWidget->setCommitAction([this] { addDidCommit(); });
    }
    // At the add button, whichever control asked.
    QWidget *anchor = addButton() ? static_cast<QWidget *>(addButton()) : tableView();
    m_objectSelectionWidget->showAttachedToView(anchor, QSize(-1, -1), 0);
}

void EditSourcePane_ObjectsWithSource::addDidCommit()
{
    Source *source = sourceObject();
    auto *object = m_objectSelectionWidget
                       ? dynamic_cast<SourceContainer *>(m_objectSelectionWidget->selectedObject())
                       : nullptr;
    // Nothing, a deleted object or another document's object cites nothing.
    if (!source || !PersonEditorActions::isLive(object) || object->context() != source->context())
        return;
    Result<SourceRelation *> citation = source->addObjectToSource(object);
    if (!citation)
        return;
    source->context()->processPendingChanges();
    selectObject(*citation);
}

void EditSourcePane_ObjectsWithSource::removeObject()
{
    if (sourceObject())
        SharedSubViews::deleteObjects(selectedObjects());
}

void EditSourcePane_ObjectsWithSource::editObject()
{
    const QList<ManagedObject *> selected = selectedObjects();
    const auto *citation = selected.isEmpty() ? nullptr : dynamic_cast<const SourceRelation *>(selected.front());
    if (citation)
        SharedSubViews::openEditorOfObject(*this, citation->sourceContainer());
}

QMenu *EditSourcePane_ObjectsWithSource::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!sourceObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, str("_EditSourcePane_AddObjectToSourceContextualMenuItem"), [this] { addObject(); });
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, str("_EditSourcePane_RemoveObjectFromSourceContextualMenuItem"),
                    [this] { removeObject(); });
    }
    return menu;
}
