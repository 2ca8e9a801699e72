#pragma once
// Asks for the name under which a chart or a report is stored, with save, cancel and (unless
// hidden) discard. The opener learns the choice through its delegate, after the sheet has left the
// screen; saveName() still answers the typed name then.
//
// Made through create(); openSheetForWindow() keeps the object alive until the delegate has been
// told, so the opener may drop its reference right after opening. Main thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class CustomSaveSheetController final : public std::enable_shared_from_this<CustomSaveSheetController> {
    struct Token {};

public:
    // The delegate's operations; an empty one is an operation the delegate does not answer.
    struct Delegate {
        std::function<void()> saveChanges;
        std::function<void()> discardChanges;
        std::function<void()> cancelChanges;
    };

    // A sheet with the proposed name (none when empty) in its field.
    static std::shared_ptr<CustomSaveSheetController> create(const QString &proposedName = {});
    CustomSaveSheetController(Token, const QString &proposedName);
    ~CustomSaveSheetController();
    CustomSaveSheetController(const CustomSaveSheetController &) = delete;
    CustomSaveSheetController &operator=(const CustomSaveSheetController &) = delete;

    void setMessageText(const QString &text);
    void setInformativeText(const QString &text);
    void setIcon(const QImage &image);
    void setDiscardButtonHidden(bool hidden);
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }

    // Shows the sheet window-modal on the window (centred on the screen without one).
    void openSheetForWindow(QWidget *window);
    // The text of the name field now.
    QString saveName() const;
    // Enables the save button exactly when the name field is not empty.
    void controlTextDidChange();

    // The buttons' actions: close the sheet, tell the delegate, give up the reference of opening.
    // Only the first of them after an opening does anything.
    void saveChanges();
    void discardChanges();
    void cancelChanges();
    void closeWindow();

    QDialog *saveSheet() const;
    QLineEdit *saveNameField() const { return m_saveName; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *discardButton() const { return m_discardButton; }

private:
    void loadNib();
    void finish(const std::function<void()> &delegateOperation);

    QPointer<QDialog> m_saveSheet;
    QLineEdit *m_saveName = nullptr; // children of m_saveSheet
    QLabel *m_saveMessageText = nullptr;
    QLabel *m_saveInformativeText = nullptr;
    QLabel *m_icon = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_discardButton = nullptr;
    Delegate m_delegate;
    QString m_lastName; // answered after the sheet is gone
    QMetaObject::Connection m_sheetGone;
    bool m_ended = false;                              // told the delegate since the last opening
    std::shared_ptr<CustomSaveSheetController> m_self; // while shown
};
