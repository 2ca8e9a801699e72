/*
 * Shows the notes of the pane's object as a list with a plain-text editor beneath it, bound to the
 * text of the selected note. The owner is looked up through noteContainer() whenever an action
 * needs it, and adding, removing and the context menu do nothing without one. The text view can
 * hold typing that has not reached its note yet, so commitPendingText() runs on a selection
 * change, before an addition and before a removal. Buttons, menu items and the table's keyboard
 * handler all end in addNote() or removeNote().
 */
#include "editing/subviews/SharedSubView_Note.h"

#include "app/ui/AquaSelectionContextualTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/FieldBinding.h"
#include "editing/EditingAlert.h"
#include "editing/ObjectProtocols.h"
#include "editing/persons/EditPersonSubViews.h"
#include "editing/subviews/SharedSubViews.h"
#include "model/Note.h"
#include "model/NoteContainer.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/controllers/ValueBinding.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

} // namespace

SharedSubView_Note::SharedSubView_Note() = default;
SharedSubView_Note::~SharedSubView_Note() = default;

QString SharedSubView_Note::subViewDisplayName()
{
    return localizedString(u"_SharedSubViews_NoteSubViewName"_s);
}

QVariant SharedSubView_Note::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(200, 200);
    return RelationshipListSubView::defaultValueForKey(key);
}

ManagedObject *SharedSubView_Note::ownerObject() const
{
    return noteContainer();
}

// Asks the pane on each call and keeps no pointer, so the result follows whatever object the pane
// provides at that moment. The cast gives nullptr for an object that cannot hold notes, and
// callers must check for it.
NoteContainer *SharedSubView_Note::noteContainer() const
{
    return dynamic_cast<NoteContainer *>(
        SharedSubViews::providedObject<NoteObjectProtocol>(*this, &NoteObjectProtocol::objectForNote));
}

RelationshipListSubView::ListSetup SharedSubView_Note::listSetup() const
{
    ListSetup setup;
    setup.relationshipKey = u"notes"_s;
    setup.arrayControllerKey = u"NoteArrayController"_s;
    setup.tableAutosaveName = u"NoteTableView"_s;
    setup.emptyListKey = u"_SharedSubViews_Note_EmptyListInformativeString"_s;
    // The list shows the text with its line breaks taken out so that a note of several lines fits
    // one row; the editor below is bound to the plain "text" instead.
    static constexpr ColumnDescription columns[] = {
        {"label", "labelImage", "label.title", "LabelTableHeader.png"},
        {"text", "textWithoutLineBreaks", "text", "", "_SharedSubViews_Note_TextColumnTitle"},
    };
    setup.columns = ColumnDescription::columns(columns);
    setup.defaultSortDescriptors = {SortDescriptor(u"creationDate"_s, true)};
    return setup;
}

QWidget *SharedSubView_Note::buildContentView(const QString &nibName)
{
    // The base class has to build first: tableView() and arrayController(), used all through the
    // rest of this method, come from that call.
    QWidget *table = RelationshipListSubView::buildContentView(nibName);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(table);
    m_noteTextView = new QPlainTextEdit(splitter);
    m_noteTextView->setObjectName(u"noteTextView"_s);
    // Tab moves on to the next control instead of typing a tab character into the note.
    m_noteTextView->setTabChangesFocus(true);
    splitter->addWidget(m_noteTextView);
    // The list shows at least four notes above the text, which takes the larger part beyond that.
    tableView()->setMinimumHeight(tableView()->horizontalHeader()->sizeHint().height() +
                                  4 * tableView()->verticalHeader()->defaultSectionSize() +
                                  2 * tableView()->frameWidth());
    // The indexes follow the order in the splitter: 0 is the list, 1 the text. With factors 1 and
    // 2, about 100 of 300 additional pixels go to the list and 200 to the text.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    // A pending edit belongs to the note that was selected while it was typed: it is written before
    // the binding follows the selection to another note.
    connect(arrayController(), &ArrayController::selectionChanged, this,
            &SharedSubView_Note::commitPendingText);
    // Qt runs the slots of a signal in the order they were connected, so this binding must be set
    // up after the connection above, or the text could be replaced before it is written.
    auto *binding = new ValueBinding;
    binding->bindToSelection(arrayController(), u"text"_s);
    if (FieldBinding *field = FieldBinding::bind(m_noteTextView, binding))
        field->setPlaceholders(localizedString(u"_SharedSubViews_Note_NoSelectionPlaceholder"_s), QString());

    // False tells the table that nothing was removed because removal is not possible now. True
    // only means that removeNote() ran; the user may still have declined its question.
    tableView()->setKeyboardDelegate({[this] {
                                          if (!canRemove())
                                              return false;
                                          removeNote();
                                          return true;
                                      },
                                      {}});
    setLastKeyView(m_noteTextView);
    return splitter;
}

// Writes what was typed so far into the bound note. Does nothing while the text view has no field
// binding.
void SharedSubView_Note::commitPendingText()
{
    if (FieldBinding *field = FieldBinding::bindingOf(m_noteTextView))
        field->commitEditing();
}

void SharedSubView_Note::populateBottomButtonBar()
{
    RelationshipListSubView::populateBottomButtonBar();
    addListButtons([this] { addNote(); }, localizedString(u"_SharedSubViews_Note_AddButtonToolTip"_s),
                   [this] { removeNote(); }, localizedString(u"_SharedSubViews_Note_RemoveButtonToolTip"_s),
                   {}, QString());
}

void SharedSubView_Note::addNote()
{
    NoteContainer *container = noteContainer();
    if (!container)
        return;
    // Must come before the new note is created and selected, so that unfinished typing stays with
    // the note it was meant for.
    commitPendingText();
    Note *note = container->createNote();
    if (!note)
        return;
    // The list follows the relationship, so the insertion is processed first to give
    // selectObject() a row to find.
    if (ObjectContext *context = note->context())
        context->processPendingChanges();
    selectObject(note);
    if (m_noteTextView) {
        m_noteTextView->setFocus(Qt::OtherFocusReason);
        m_noteTextView->selectAll();
    }
}

void SharedSubView_Note::removeNote()
{
    const QList<ManagedObject *> selected = selectedObjects();
    if (selected.isEmpty() || !noteContainer())
        return;
    // The test below looks at the stored notes, so a note that seems empty but has fresh typing in
    // it must receive that text first.
    commitPendingText();
    // Several notes go unasked only when none of them holds anything.
    if (std::any_of(selected.begin(), selected.end(), &RelationshipListSubView::asksBeforeRemoving) &&
        !EditingAlert::confirmRemoval(tableView() ? tableView()->window() : nullptr,
                                      u"_SharedSubViews_Note_RemoveNoteMessage"_s, QString(),
                                      u"_SharedSubViews_Note_RemoveNoteInformative"_s))
        return;
    // The selection is read again here, after the commit and the question, instead of reusing the
    // list taken at the start.
    SharedSubViews::deleteObjects(selectedObjects());
}

QMenu *SharedSubView_Note::menuForSelectedObjects(const QList<ManagedObject *> &selected)
{
    // Without an owner there is no menu at all. With an owner but no selected row the menu holds
    // just the item for adding.
    if (!noteContainer())
        return nullptr;
    auto *menu = new QMenu(tableView());
    addMenuItem(menu, u"_SharedSubViews_Note_AddNoteContextualMenuItem"_s, [this] { addNote(); });
    if (!selected.isEmpty()) {
        menu->addSeparator();
        addMenuItem(menu, u"_SharedSubViews_Note_RemoveNoteContextualMenuItem"_s, [this] { removeNote(); });
    }
    return menu;
}
