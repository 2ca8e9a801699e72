#pragma once
// The source's free text in a plain-text editor, bound to the source; at least 200 by 150 points.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"

#include <QPointer>

#include <QPlainTextEdit>
class Source;

class EditSourcePane_Text final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    EditSourcePane_Text();
    ~EditSourcePane_Text() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditSourcePane_Text.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    Source *sourceObject() const;
    QPlainTextEdit *textView() const { return m_textView; }

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    QPointer<QPlainTextEdit> m_textView;
};
