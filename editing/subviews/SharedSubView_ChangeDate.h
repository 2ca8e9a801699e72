#pragma once
// The small box with the creation and change dates of the object the pane provides
// (ChangeDateObjectProtocol). The dates follow the object: the document stamps a change date after
// each processed change, and the box reads it again then. 80 points high, any width.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ObjectContext.h"

#include <QDateTime>
#include <QPointer>

#include <QLabel>

class SharedSubView_ChangeDate final : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    SharedSubView_ChangeDate();
    ~SharedSubView_ChangeDate() override;

    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("SharedSubView_ChangeDate.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

    // The object asked for when the box was made; nullptr once it is gone.
    ManagedObject *shownObject() const;
    QLabel *creationDateField() const { return m_creationDateField; }
    QLabel *changeDateField() const { return m_changeDateField; }
    // How a date is shown: the locale's long date with the time; the no-date text for none.
    static QString displayStringForDate(const QDateTime &date);

Q_SIGNALS:
    // After the shown dates were read again.
    void datesRefreshed();

protected:
    QWidget *buildContentView(const QString &nibName) override;

private:
    void refresh();

    ManagedObject *m_object = nullptr; // owned by its context; used only while that lives
    QPointer<ObjectContext> m_context;
    QPointer<QLabel> m_creationDateField;
    QPointer<QLabel> m_changeDateField;
    ScopedObserver m_changeObserver;
};
