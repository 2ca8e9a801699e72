#pragma once
// A note of a person, family, event, fact, medium or source. It is an entity of its own (dates,
// label, bookmark) and opens the editor of its owner. Owned by the context.

#include "model/BaseObject.h"

class NoteContainer;

class Note final : public BaseObject {
public:
    QString text() const;
    void setText(const QString &text);
    NoteContainer *object() const;

    // The text with every carriage return and line feed replaced by ";" (CR LF gives ";;").
    QString textWithoutLineBreaks() const;

    QString stringForSearching() const override;
    QString objectDescription() const override;
    QImage objectIcon() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    // A note still holding the new-note text counts as empty.
    bool isEmpty() const override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
