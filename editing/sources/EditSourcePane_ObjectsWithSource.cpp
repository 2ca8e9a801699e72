/*
 * Lists the citations of a source and lets the user add, remove and open them. listSetup() tells
 * the base class which relationship and columns to show, and the buttons, the context menu and the
 * keyboard delegate go through the same public methods. Adding takes two steps: addObject() shows
 * the picker, whose commit action calls addDidCommit(), and that creates the citation and selects
 * it. The source is never stored; sourceObject() finds it through the pane at every call.
 */
#include "editing/sources/EditSourcePane_ObjectsWithSource.h"

#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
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

using namespace Qt::StringLiterals;

namespace {

} // namespace

EditSourcePane_ObjectsWithSource::EditSourcePane_ObjectsWithSource() = default;
EditSourcePane_ObjectsWithSource::~EditSourcePane_ObjectsWithSource() = default;

QString EditSourcePane_ObjectsWithSource::subViewDisplayName()
{
    return localizedString(u"_EditSourcePane_ObjectsWithSourceSubViewName"_s);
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
    setup.relationshipKey = u"sourceRelations"_s;
    setup.arrayControllerKey = u"ObjectsWithSourceArrayController"_s;
    setup.emptyListKey = u"_EditSourcePane_ObjectsWithSource_EmptyListInformativeString"_s;
    // A row is a citation, not the citing object, so these key paths start with sourceContainer to
    // reach the object behind it. Page and certainty belong to the citation and come from the
    // shared columns.
    static constexpr ColumnDescription columns[] = {
        {"labelIcon", "sourceContainer.labelImage", "sourceContainer.label.title", "LabelTableHeader.png"},
        {"objectIcon", "sourceContainer.objectIcon", "sourceContainer.className",
         "PersonEventTableHeader.png"},
        {"object", "sourceContainer.objectDescription", "", "",
         "_EditSourcePane_ObjectsWithSource_ObjectColumnTitle"},
    };
    setup.columns = ColumnDescription::columns(columns) + SharedSubViews::pageAndCertaintyColumns();
    return setup;
}

QWidget *EditSourcePane_ObjectsWithSource::buildContentView(const QString &nibName)
{
    // The base class goes first, because the column widths and the keyboard delegate below need
    // the table that tableView() returns.
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    setTypeMenu(u"certainty"_s, SharedSubViews::certaintyItems(), u"certainty"_s);
    SharedSubViews::resizeColumns(tableView(), {{u"object"_s, 260}, {u"page"_s, 70}});
    // canRemove() is asked first, so the handler returns true only after removeObject() has run.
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
                   localizedString(u"_EditSourcePane_ObjectsWithSource_AddButtonToolTip"_s),
                   [this] { removeObject(); },
                   localizedString(u"_EditSourcePane_ObjectsWithSource_RemoveButtonToolTip"_s),
                   [this] { editObject(); }, QString());
}

void EditSourcePane_ObjectsWithSource::addObject()
{
    // The picker needs a context to fetch from, and without a source a picked object would have
    // nothing to cite.
    if (!sourceObject() || !managedObjectContext())
        return;
    // The picker is made on first use and then kept, so its entity and commit action are set just
    // once. As a child of this sub view it is deleted along with it.
    if (!m_objectSelectionWidget) {
        m_objectSelectionWidget = new ObjectSelectionWidget(managedObjectContext(), this);
        // This has to agree with the cast in addDidCommit(), which turns down a picked object that
        // is not a SourceContainer.
        m_objectSelectionWidget->setEntityNameToFetch(u"SourceContainer"_s);
        m_objectSelectionWidget->setCommitAction([this] { addDidCommit(); });
    }
    // At the add button, whichever control asked.
    QWidget *anchor = addButton() ? static_cast<QWidget *>(addButton()) : tableView();
    m_objectSelectionWidget->showAttachedToView(anchor, QSize(-1, -1), 0);
}

void EditSourcePane_ObjectsWithSource::addDidCommit()
{
    // Time passes between showing the picker and this call, so the source is looked up and tested
    // again instead of being remembered from addObject().
    Source *source = sourceObject();
    auto *object = m_objectSelectionWidget
                       ? dynamic_cast<SourceContainer *>(m_objectSelectionWidget->selectedObject())
                       : nullptr;
    // Nothing, a deleted object or another document's object cites nothing.
    if (!source || !PersonEditorActions::isLive(object) || object->context() != source->context())
        return;
    // The Result tests false when no citation was made; the selection is then left as it is.
    Result<SourceRelation *> citation = source->addObjectToSource(object);
    if (!citation)
        return;
    // Pending changes are processed first, so that the list can take in the new citation before
    // its row is to be selected.
    source->context()->processPendingChanges();
    selectObject(*citation);
}

void EditSourcePane_ObjectsWithSource::removeObject()
{
    // The selected objects are citation rows, so the citing persons or events are not among what
    // is handed over for deletion.
    if (sourceObject())
        SharedSubViews::deleteObjects(selectedObjects());
}

void EditSourcePane_ObjectsWithSource::editObject()
{
    // Only the first row counts: with three citations selected, the citing object of the first one
    // opens. An empty selection does nothing.
    const QList<ManagedObject *> selected = selectedObjects();
    const auto *citation =
        selected.isEmpty() ? nullptr : dynamic_cast<const SourceRelation *>(selected.front());
    if (citation)
        SharedSubViews::openEditorOfObject(*this, citation->sourceContainer());
}

QMenu *EditSourcePane_ObjectsWithSource::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!sourceObject())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_EditSourcePane_AddObjectToSourceContextualMenuItem"_s, [this] { addObject(); });
    // With no row selected the menu holds the add entry alone.
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_EditSourcePane_RemoveObjectFromSourceContextualMenuItem"_s,
                    [this] { removeObject(); });
    }
    return menu;
}
