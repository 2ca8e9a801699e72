#pragma once
// The date tool: lists the event dates that cannot be read (in a second sheet where they can be
// corrected), and rewrites every readable full date into the format chosen in the pop-up, reporting
// how many dates were changed, unchanged, partial and failed.

#include "editing/maintenance/DatabaseMaintenanceBaseDialog.h"
#include "editing/maintenance/DatabaseMaintenanceTools.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTableWidget>

class Event;
class QComboBox;

// One row of the unreadable dates: the event, its date text (writing it sets the event's date) and
// the warning sign while the text still cannot be read.
class FailedDate final {
public:
    explicit FailedDate(Event *event) : m_object(event) {}
    Event *object() const { return m_object; }
    QString date() const;
    void setDate(const QString &date);
    QString objectDescription() const;
    QImage warningSign() const;

private:
    Event *m_object; // owned by its context
};

class DatabaseMaintenanceDateFormats final : public DatabaseMaintenanceBaseDialog {
    Q_OBJECT
public:
    explicit DatabaseMaintenanceDateFormats(ObjectContext *context);
    QString nibName() const override;
    QString titleForHeader() const override;
    void nibDidLoad() override;

    void searchNotInterpretedDates();
    DatabaseMaintenanceTools::DateCounts adjustDateFormat();
    void closeFailedDatesDialog();

    QComboBox *newDateFormatPopup() const;
    const QList<FailedDate> &failedDates() const { return m_failedDates; }
    QDialog *failedDatesDialog() const { return m_failedDatesDialog; }
    QTableWidget *failedDatesTable() const { return m_failedDatesTable; }

private:
    void fillFailedDatesTable();

    QList<FailedDate> m_failedDates;
    QPointer<QDialog> m_failedDatesDialog;
    QPointer<QTableWidget> m_failedDatesTable;
};
