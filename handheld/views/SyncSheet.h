#pragma once
// What both sync sheets share: their interface (the list of the device's changes
// "changeDictionariesTableView", a red line for a failure "errorText", and a bottom bar with a
// spinner "progressIndicationForSync", the button that leaves and the default button that
// applies), applying with the spinner shown and a failure kept in the sheet, which then stays
// open, and the two reports: closing reports didCancel, also after a sync; a sync then reports
// didSync.

#include "app/ui/BaseSheet.h"
#include "platform/foundation/Result.h"

#include <functional>

class ProgressIndicator;
class QLabel;

class SyncSheet : public BaseSheet {
    Q_OBJECT
public:
    static QWidget *buildInterface(const QString &leaveText, const QString &leaveName,
                                   const QString &applyText, const QString &applyName);

    bool isResizable() const override { return true; }
    QSize maxSheetSize() const override { return {2000, 2000}; }

    void openSyncDialogWithWindowForSheet(QWidget *window, std::function<void()> didCancel,
                                          std::function<void()> didSync);
    void close() override;

protected:
    // Finds the spinner and the failure line and wires the two buttons: leaving closes, applying
    // applies.
    void connectOutlets(const QString &leaveName, const QString &applyName);
    // Applies the chosen changes and saves the document; the failure, shown after failureText().
    virtual Result<void> applyChanges() = 0;
    virtual QString failureText() const = 0;
    // Before the sheet goes, whether it applied or not.
    virtual void willClose() {}
    void apply();

private:
    std::function<void()> m_didCancel;
    std::function<void()> m_didSync;
    ProgressIndicator *m_progressIndicationForSync = nullptr;
    QLabel *m_errorText = nullptr;
};
