#pragma once
// The source editor's descriptive fields (title, abbreviation, author, agency, publication, date,
// place, reference number and type), each bound to the source. Always 290 points high; cannot be
// closed.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QPointer>

class QLineEdit;
class Source;

class EditSourcePane_StandardInfo final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditSourcePane_StandardInfo();
    ~EditSourcePane_StandardInfo() override;

    static QString subViewDisplayName();
    static bool canClose() { return false; }
    QString nibName() const override { return QStringLiteral("EditSourcePane_StandardInfo.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    Source *sourceObject() const;
    // The field of a source key ("title", "author" …); nullptr for another key.
    QLineEdit *fieldForKey(const QString &key) const;

protected:
    QWidget *buildContentView(const QString &nibName) override;
};
