#pragma once
// What the panes that write the site on this computer (into a folder, onto a disc) share: a form row
// whose field shows and edits one of the pane's settings, the start button under the form, and the
// writing of the site under a progress sheet.

#include "platform/foundation/Result.h"

class BaseFunctionPaneController;
class ObjectContext;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

namespace LocalSitePaneSupport {

// A row of the label (the field's buddy) and the field stretched beside it, added to the form;
// answers the row, for a button after the field.
QHBoxLayout *addFieldRow(QVBoxLayout *form, QWidget *content, const QString &label, QLineEdit *field);
// The pane's default button, on the right under the form, with the free space below it.
QPushButton *addStartButton(QVBoxLayout *form, QWidget *content, const QString &title,
                            const QString &objectName);

// Shows the pane's setting under key in the field, and writes what the user confirms (Return,
// leaving the field) back.
void bindSettingField(QLineEdit *field, BaseFunctionPaneController &pane, const QString &key);
// Shows the setting again after it changed elsewhere; nothing when the field shows it already.
void showSetting(QLineEdit *field, const BaseFunctionPaneController &pane, const QString &key);
// Writes the field's text as the setting when it differs: a text typed but not yet confirmed counts.
void commitSettingField(QLineEdit *field, BaseFunctionPaneController &pane, const QString &key);

// The path with a leading "~" taken from the home folder.
QString expandedPath(QString path);

// Writes the site the pane describes, of the document's context, into folder under a progress on
// window; the error of a failed write.
Result<void> writeSite(const BaseFunctionPaneController &pane, ObjectContext &context, const QString &folder,
                       QWidget *window);

} // namespace LocalSitePaneSupport
