#include "app/ui/CustomSaveSheetController.h"

#include "app/ui/Sheet.h"

#include "platform/foundation/LocalizedString.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

std::shared_ptr<CustomSaveSheetController> CustomSaveSheetController::create(const QString &proposedName)
{
    return std::make_shared<CustomSaveSheetController>(Token{}, proposedName);
}

CustomSaveSheetController::CustomSaveSheetController(Token, const QString &proposedName)
{
    loadNib();
    if (!proposedName.isEmpty())
        m_saveName->setText(proposedName);
    controlTextDidChange();
}

CustomSaveSheetController::~CustomSaveSheetController()
{
    QObject::disconnect(m_sheetGone);
    // Deferred: the last reference may go while a button of the sheet delivers its click.
    if (m_saveSheet) {
        m_saveSheet->hide();
        m_saveSheet->deleteLater();
    }
}

void CustomSaveSheetController::loadNib()
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("CustomSaveSheet"));
    sheet->setMinimumWidth(420);

    m_icon = new QLabel(sheet);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(64, 64);
    m_saveMessageText = new QLabel(sheet);
    m_saveMessageText->setObjectName(QStringLiteral("saveMessageText"));
    m_saveMessageText->setTextFormat(Qt::PlainText);
    m_saveMessageText->setWordWrap(true);
    QFont bold = m_saveMessageText->font();
    bold.setBold(true);
    m_saveMessageText->setFont(bold);
    m_saveInformativeText = new QLabel(sheet);
    m_saveInformativeText->setObjectName(QStringLiteral("saveInformativeText"));
    m_saveInformativeText->setTextFormat(Qt::PlainText);
    m_saveInformativeText->setWordWrap(true);
    m_saveName = new QLineEdit(sheet);
    m_saveName->setObjectName(QStringLiteral("saveName"));

    m_saveButton = new QPushButton(localizedString(QStringLiteral("_CustomSaveSheet_SaveButton")), sheet);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    m_cancelButton = new QPushButton(localizedString(QStringLiteral("_Common_CancelButton")), sheet);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_discardButton =
        new QPushButton(localizedString(QStringLiteral("_CustomSaveSheet_DiscardButton")), sheet);
    m_discardButton->setObjectName(QStringLiteral("discardButton"));

    auto *name = new QFormLayout;
    name->addRow(localizedString(QStringLiteral("_CustomSaveSheet_NameLabel")), m_saveName);
    auto *texts = new QVBoxLayout;
    texts->addWidget(m_saveMessageText);
    texts->addWidget(m_saveInformativeText);
    texts->addLayout(name);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_discardButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The connections hold no strong reference: the sheet dies with this object.
    QObject::connect(m_saveName, &QLineEdit::textChanged, sheet, [this] { controlTextDidChange(); });
    QObject::connect(m_saveButton, &QPushButton::clicked, sheet, [this] { saveChanges(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, sheet, [this] { cancelChanges(); });
    QObject::connect(m_discardButton, &QPushButton::clicked, sheet, [this] { discardChanges(); });
    // Escape or the window's close button count as cancel, so the sheet never stays half-finished.
    QObject::connect(sheet, &QDialog::rejected, sheet, [this] {
        if (m_self)
            cancelChanges();
    });
    // The opener's window may take the shown sheet with it; nobody can end the sheet then, so the
    // reference of opening goes too instead of keeping this object alive for good. The delegate,
    // whose window that was, is not told.
    m_sheetGone = QObject::connect(sheet, &QObject::destroyed, [this] {
        const std::shared_ptr<CustomSaveSheetController> keep = std::move(m_self);
    });
    m_saveSheet = sheet;
}

void CustomSaveSheetController::setMessageText(const QString &text)
{
    if (!m_saveSheet)
        return; // the opener's window took the sheet with it
    m_saveMessageText->setText(text);
}

void CustomSaveSheetController::setInformativeText(const QString &text)
{
    if (!m_saveSheet)
        return; // the opener's window took the sheet with it
    m_saveInformativeText->setText(text);
}

void CustomSaveSheetController::setIcon(const QImage &image)
{
    if (!m_saveSheet)
        return; // the opener's window took the sheet with it
    m_icon->setPixmap(
        QPixmap::fromImage(image).scaled(m_icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CustomSaveSheetController::setDiscardButtonHidden(bool hidden)
{
    if (!m_saveSheet)
        return; // the opener's window took the sheet with it
    m_discardButton->setHidden(hidden);
}

void CustomSaveSheetController::openSheetForWindow(QWidget *window)
{
    if (!m_saveSheet)
        return;
    m_self = shared_from_this();
    m_ended = false;
    Sheet::show(m_saveSheet, window);
    m_saveName->setFocus();
}

QString CustomSaveSheetController::saveName() const
{
    return m_saveSheet ? m_saveName->text() : m_lastName;
}

void CustomSaveSheetController::controlTextDidChange()
{
    if (!m_saveSheet)
        return; // the opener's window took the sheet with it
    m_saveButton->setEnabled(!m_saveName->text().isEmpty());
}

void CustomSaveSheetController::closeWindow()
{
    if (m_saveSheet)
        m_saveSheet->hide();
}

void CustomSaveSheetController::finish(const std::function<void()> &delegateOperation)
{
    // One ending per showing: a second button action (the delegate ending it again, a click queued
    // behind the first) would tell the delegate twice.
    if (m_ended)
        return;
    m_ended = true;
    // The delegate may drop the last reference: keep this object alive until the end.
    const std::shared_ptr<CustomSaveSheetController> keep = std::move(m_self);
    if (m_saveSheet)
        m_lastName = m_saveName->text();
    closeWindow();
    if (delegateOperation)
        delegateOperation();
}

void CustomSaveSheetController::saveChanges()
{
    finish(m_delegate.saveChanges);
}

void CustomSaveSheetController::discardChanges()
{
    finish(m_delegate.discardChanges);
}

void CustomSaveSheetController::cancelChanges()
{
    finish(m_delegate.cancelChanges);
}

QDialog *CustomSaveSheetController::saveSheet() const
{
    return m_saveSheet;
}
