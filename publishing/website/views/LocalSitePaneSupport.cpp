/*
 * Ties a line edit to one of a pane's settings and writes the pane's site into a folder. The
 * setting is the lasting value and the field an editable view of it: bindSettingField fills the
 * field and commits confirmed edits, showSetting carries changes the other way. A pane should call
 * commitSettingField before reading the setting for a run, or unconfirmed text is missed.
 */
#include "publishing/website/views/LocalSitePaneSupport.h"

#include "app/panes/BaseFunctionPaneController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/Progress.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/views/PublishingSeams.h"
#include "publishing/website/views/WebSitePane.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QHBoxLayout *LocalSitePaneSupport::addFieldRow(QVBoxLayout *form, QWidget *content, const QString &label,
                                               QLineEdit *field)
{
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(label, content);
    row->addWidget(title);
    title->setBuddy(field);
    row->addWidget(field, 1);
    // The form takes over the row here, which has no parent until then.
    form->addLayout(row);
    return row;
}

QPushButton *LocalSitePaneSupport::addStartButton(QVBoxLayout *form, QWidget *content, const QString &title,
                                                  const QString &objectName)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *button = new QPushButton(title, content);
    button->setObjectName(objectName);
    button->setDefault(true);
    row->addWidget(button);
    form->addLayout(row);
    form->addStretch(1);
    return button;
}

void LocalSitePaneSupport::bindSettingField(QLineEdit *field, BaseFunctionPaneController &pane,
                                            const QString &key)
{
    field->setText(pane.valueForKey(key).toString());
    // The pane is the connection's context, so the captured references are not used after either
    // the pane or the field is destroyed.
    QObject::connect(field, &QLineEdit::editingFinished, &pane,
                     [field, &pane, key] { commitSettingField(field, pane, key); });
}

void LocalSitePaneSupport::showSetting(QLineEdit *field, const BaseFunctionPaneController &pane,
                                       const QString &key)
{
    // Setting equal text again would still move the cursor, so it is skipped.
    if (field && field->text() != pane.valueForKey(key).toString())
        field->setText(pane.valueForKey(key).toString());
}

void LocalSitePaneSupport::commitSettingField(QLineEdit *field, BaseFunctionPaneController &pane,
                                              const QString &key)
{
    // The comparison makes a repeated commit harmless, as when leaving the field is followed by
    // the start button.
    if (field && field->text() != pane.valueForKey(key).toString())
        pane.setValueForKey(field->text(), key);
}

QString LocalSitePaneSupport::expandedPath(QString path)
{
    // With the home folder "/home/user", "~/Site" becomes "/home/user/Site". "~other/Site" and a
    // "~" further inside stay as they are.
    if (path == u"~"_s || path.startsWith(u"~/"_s))
        path = QDir::homePath() + path.mid(1);
    return path;
}

Result<void> LocalSitePaneSupport::writeSite(const BaseFunctionPaneController &pane, ObjectContext &context,
                                             const QString &folder, QWidget *window)
{
    const QVariantMap description = pane.functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    // Declared before the generator, which holds only a plain pointer to it, so the progress is
    // destroyed last.
    const std::unique_ptr<Progress> progress = PublishingSeams::newProgress(window);
    WebSiteExport generator(folder, context, description);
    generator.setProgressWindow(progress.get());
    return generator.startExport();
}
