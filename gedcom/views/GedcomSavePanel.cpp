#include "gedcom/views/GedcomSavePanel.h"

#include "app/ui/FileDialogSidebar.h"

#include "gedcom/writer/GedcomExportOptions.h"
#include "platform/foundation/LocalizedString.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {

GedcomSavePanel::Runner &runner()
{
    static GedcomSavePanel::Runner run;
    return run;
}

QString gedcomText(const QString &key)
{
    return localizedString(key, QStringLiteral("GedcomStrings"));
}

} // namespace

void GedcomSavePanel::setRunner(Runner run)
{
    runner() = std::move(run);
}

GedcomSavePanel::GedcomSavePanel(QWidget *parent) : QFileDialog(parent)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The accessory view needs the dialog's own layout.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setNameFilters({QStringLiteral("GEDCOM (*.uged *.uged16 *.ged)")});

    auto *accessory = new QWidget(this);
    accessory->setObjectName(QStringLiteral("accessoryView"));
    auto *grid = new QGridLayout(accessory);
    auto *dateLabel = new QLabel(gedcomText(QStringLiteral("_GedcomSavePanel_DateFormatString")), accessory);
    m_dateFormatPopUp = new QComboBox(accessory);
    m_dateFormatPopUp->setObjectName(QStringLiteral("dateFormatPopUp"));
    for (const GedcomDateTreatment &treatment : GedcomExportFormats::dateTreatments())
        m_dateFormatPopUp->addItem(gedcomText(treatment.titleKey), treatment.tag);
    m_fileFormatPopUp = new QComboBox(accessory);
    m_fileFormatPopUp->setObjectName(QStringLiteral("fileFormatPopUp"));
    for (const GedcomFileFormat &format : GedcomExportFormats::fileFormats())
        m_fileFormatPopUp->addItem(gedcomText(format.titleKey), format.tag);
    auto *explanation =
        new QLabel(gedcomText(QStringLiteral("_GedcomSavePanel_FileFormatExplanation")), accessory);
    explanation->setObjectName(QStringLiteral("fileFormatExplanation"));
    explanation->setWordWrap(true);
    QFont small = explanation->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    explanation->setFont(small);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_dateFormatPopUp, 0, 1);
    grid->addWidget(m_fileFormatPopUp, 1, 0, 1, 2);
    grid->addWidget(explanation, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    if (auto *layout = qobject_cast<QGridLayout *>(this->layout()))
        layout->addWidget(accessory, layout->rowCount(), 0, 1, layout->columnCount());
    fitFileDialogSidebar(*this);

    if (const int start = m_fileFormatPopUp->findData(GedcomExportFormats::defaultFileFormatTag); start >= 0)
        m_fileFormatPopUp->setCurrentIndex(start);
    connect(m_fileFormatPopUp, &QComboBox::currentIndexChanged, this, [this] { fileFormatChanged(); });
    connect(m_dateFormatPopUp, &QComboBox::currentIndexChanged, this, [this] { dateFormatChanged(); });
    fileFormatChanged();
}

void GedcomSavePanel::fileFormatChanged()
{
    const std::optional<QString> type =
        GedcomExportFormats::fileTypeForTag(m_fileFormatPopUp->currentData().toInt());
    if (!type)
        return;
    m_requiredFileType = *type;
    m_encoding = GedcomExportFormats::encodingForTag(m_fileFormatPopUp->currentData().toInt())
                     .value_or(GedcomExportFormats::encodingForFileType(*type));
    setDefaultSuffix(*type);
}

void GedcomSavePanel::dateFormatChanged()
{
    m_convertDatesToGEDCOMStandard = m_dateFormatPopUp->currentData().toInt() == 1;
}

GedcomFormat::TextEncoding GedcomSavePanel::encoding() const
{
    return m_encoding;
}

QString GedcomSavePanel::chosenPath() const
{
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return {};
    QString path = files.first();
    // The name as typed: only a name without any extension gets the format's.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + m_requiredFileType;
    return path;
}

bool GedcomSavePanel::run()
{
    if (runner())
        return runner()(*this);
    setWindowModality(Qt::WindowModal);
    return exec() == QDialog::Accepted;
}
