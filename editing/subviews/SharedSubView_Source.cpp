/*
 * Lists the source citations of the pane's object and lets the user add, remove and follow them.
 * Each row is a SourceRelation, the link between the object and a Source, so removing a row and
 * opening an editor act on different objects: the first on the link, the second on the source
 * behind it. A citation comes about in two ways, from the picker through selectSourceDidEnd() or
 * with a new source through addSource(); both call addObjectToSource(), process the pending
 * changes and then select the new row. The owner is fetched again for every action, which ends
 * early without one.
 */
#include "editing/subviews/SharedSubView_Source.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/SourceSelectionWidget.h"
#include "editing/ObjectProtocols.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/persons/PersonEditorActions.h"
#include "editing/subviews/SharedSubViews.h"
#include "model/ContextOperations.h"
#include "model/FunctionPaneDescription.h"
#include "model/Source.h"
#include "model/SourceContainer.h"
#include "model/SourceRelation.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

} // namespace

SharedSubView_Source::SharedSubView_Source() = default;
SharedSubView_Source::~SharedSubView_Source() = default;

QString SharedSubView_Source::subViewDisplayName()
{
    return localizedString(u"_SharedSubViews_SourceSubViewName"_s);
}

QVariant SharedSubView_Source::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(160, 100);
    return RelationshipListSubView::defaultValueForKey(key);
}

// Gives nullptr when the pane provides nothing or an object that cannot cite sources. Every action
// below checks for this before it touches the document.
SourceContainer *SharedSubView_Source::sourceContainer() const
{
    return dynamic_cast<SourceContainer *>(
        SharedSubViews::providedObject<SourceObjectProtocol>(*this, &SourceObjectProtocol::objectForSource));
}

ManagedObject *SharedSubView_Source::ownerObject() const
{
    return sourceContainer();
}

RelationshipListSubView::ListSetup SharedSubView_Source::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"sourceRelations"_s;
    setup.arrayControllerKey = u"SourcesArrayControllerV2"_s;
    setup.tableAutosaveName = u"SourcesTableViewV2"_s;
    setup.emptyListKey = u"_SharedSubViews_Source_EmptyListInformativeString"_s;
    // The rows are citations: "label" is read from the citation itself, while the media mark and
    // the title are reached through its "source".
    static constexpr ColumnDescription columns[] = {
        {"label", "labelImage", "label.title", "LabelTableHeader.png"},
        {"hasMedia", "source.hasMediaIcon", "source.hasMedia", "HasMediaTableHeader.png"},
        {"title", "source.title", "", "", "_SharedSubViews_Source_TitleColumnTitle"},
    };
    // Page and certainty are appended, which makes the full order label, hasMedia, title, page,
    // certainty.
    setup.columns = ColumnDescription::columns(columns) + SharedSubViews::pageAndCertaintyColumns();
    setup.defaultSortDescriptors = {SortDescriptor(u"source.title"_s, true)};
    return setup;
}

QWidget *SharedSubView_Source::buildContentView(const QString &nibName)
{
    QWidget *content = RelationshipListSubView::buildContentView(nibName);
    // The title belongs to the source and not to the row's own object, so it is observed
    // explicitly; the list shows it and sorts by it, and it can change in the source's editor.
    arrayController()->addObservedKeyPath(u"source.title"_s);
    // The menu and the widths refer to columns by identifier, so both need the table that the base
    // class has just built.
    setTypeMenu(u"certainty"_s, SharedSubViews::certaintyItems(), u"certainty"_s);
    SharedSubViews::resizeColumns(tableView(), {{u"title"_s, 240}, {u"page"_s, 90}});
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeSource();
                                          return true;
                                      },
                                      {}});
    return content;
}

void SharedSubView_Source::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    if (ButtonBar *bar = bottomButtonBar()) {
        m_selectSourceButton = new ButtonBarButton(
            Images::imageNamed(u"SearchPerson.png"_s),
            localizedString(u"_SharedSubViews_Source_SelectSourceButtonToolTip"_s),
            [this] { selectSource(); }, 20);
        // Reflects the owner at the time the bar is filled; selectSource() checks again when the
        // button is pressed.
        m_selectSourceButton->setEnabled(sourceContainer() != nullptr);
        bar->addView(m_selectSourceButton, true, false);
    }
    addListButtons([this] { addSource(); }, localizedString(u"_SharedSubViews_Source_AddButtonToolTip"_s),
                   [this] { removeSource(); },
                   localizedString(u"_SharedSubViews_Source_RemoveButtonToolTip"_s), [this] { editSource(); },
                   localizedString(u"_SharedSubViews_Source_EditButtonToolTip"_s));
}

void SharedSubView_Source::selectSource()
{
    if (!sourceContainer() || !managedObjectContext())
        return;
    // The picker is made on first use and then kept, with this sub view as its parent. The commit
    // action is set just once, and selectSourceDidEnd() reads the chosen source back from the
    // picker.
    if (!m_sourceSelectionWidget) {
        m_sourceSelectionWidget = new SourceSelectionWidget(managedObjectContext(), this);
        m_sourceSelectionWidget->setCommitAction([this] { selectSourceDidEnd(); });
    }
    // Without a bottom button bar there is no button to attach to, so the picker opens at the
    // table. The cast gives both branches a common type.
    QWidget *anchor = m_selectSourceButton ? static_cast<QWidget *>(m_selectSourceButton) : tableView();
    m_sourceSelectionWidget->showAttachedToView(anchor, QSize(300, 200), 0);
}

void SharedSubView_Source::selectSourceDidEnd()
{
    SourceContainer *container = sourceContainer();
    Source *source = m_sourceSelectionWidget ? m_sourceSelectionWidget->selectedSource() : nullptr;
    // A pick of nothing, of a deleted source or of another document's source cites nothing.
    if (!container || !PersonEditorActions::isLive(source) || source->context() != container->context())
        return;
    Result<SourceRelation *> citation = source->addObjectToSource(container);
    if (!citation)
        return;
    // The new citation has to reach the list before it can be selected.
    container->context()->processPendingChanges();
    selectObject(*citation);
}

void SharedSubView_Source::addSource()
{
    SourceContainer *container = sourceContainer();
    if (!container)
        return;
    Source *source = ContextOperations::createNewSource(*container->context());
    if (!source)
        return;
    Result<SourceRelation *> citation = source->addObjectToSource(container);
    // Processed before the result is checked, because the new source exists in the document even
    // if citing it failed. In selectSourceDidEnd() the check comes first, as a failure there has
    // created no source.
    container->context()->processPendingChanges();
    if (!citation)
        return;
    selectObject(*citation);
    // A missing value reads as 0 and leaves the user in the list. Otherwise the editor opens, and
    // since editSource() works on the first selected row, the new citation must already be
    // selected.
    if (UserDefaults::standard().value(u"editInsertedObjects"_s).toInt() != 0)
        editSource();
}

// Acts on the first selected row only and asks nothing: with three citations selected, one goes
// and two stay.
void SharedSubView_Source::removeSource()
{
    const QList<ManagedObject *> selected = selectedObjects();
    SourceContainer *container = sourceContainer();
    if (selected.isEmpty() || !container)
        return;
    // Only this citation goes: the object may cite the same source once more with another page,
    // and the source itself stays in the document.
    SharedSubViews::deleteObjects({selected.front()});
}

void SharedSubView_Source::editSource()
{
    const QList<ManagedObject *> selected = selectedObjects();
    SourceContainer *container = sourceContainer();
    const auto *citation =
        selected.isEmpty() ? nullptr : dynamic_cast<const SourceRelation *>(selected.front());
    // A citation may have lost its source, and a source may have been deleted; in both cases no
    // editor opens.
    Source *source = citation ? citation->source() : nullptr;
    BaseFunctionPaneController *pane = functionPane();
    if (!container || !PersonEditorActions::isLive(source) || !pane || !pane->pathPaneContainerController())
        return;
    // The editor is also given the other sources the object cites, not just the one being opened.
    QVariantList siblings;
    for (ManagedObject *cited : container->allSources())
        siblings.append(KeyValueCoding::toVariant(cited));
    const auto description =
        PersonEditorActions::editorDescription(u"EditSourcePane"_s, u"sourceObject"_s, source, siblings);
    if (description)
        pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

QMenu *SharedSubView_Source::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    if (!sourceContainer())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_SharedSubViews_Source_AddSourceContextualMenuItem"_s, [this] { addSource(); });
    // Removing and editing need a row to act on, so they are left out when nothing is selected;
    // adding is offered regardless.
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_SharedSubViews_Source_RemoveSourceContextualMenuItem"_s,
                    [this] { removeSource(); });
        addMenuItem(menu, u"_SharedSubViews_Source_EditSourceContextualMenuItem"_s, [this] { editSource(); });
    }
    return menu;
}
