#pragma once
// The notes box of the editors: the notes of the object the pane provides (NoteObjectProtocol),
// read through its relationship, with a plain-text editor of the selected note below the list.
// Adding selects the new note and puts the keyboard into its text with all of it selected, so
// typing replaces the new-note text; removing asks first unless the first selected note is empty
// (a note still holding the new-note text is empty).

#include "editing/subviews/RelationshipListSubView.h"

#include <QPointer>

class NoteContainer;
#include <QPlainTextEdit>
class QSplitter;

class SharedSubView_Note final : public RelationshipListSubView {
    Q_OBJECT
public:
    SharedSubView_Note();
    ~SharedSubView_Note() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_Note.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;
    void populateBottomButtonBar() override;
    ManagedObject *ownerObject() const override;

    NoteContainer *noteContainer() const;
    QPlainTextEdit *noteTextView() const { return m_noteTextView; }

    void addNote();
    void removeNote();
    QMenu *menuForSelectedObjects(const QList<ManagedObject *> &selected) override;

protected:
    ListSetup listSetup() const override;
    QWidget *buildContentView(const QString &nibName) override;

private:
    void commitPendingText();

    QPointer<QPlainTextEdit> m_noteTextView;
};
