/*
 * Builds four preference forms in code and fills the preference window with the program's eight
 * panes. addProgramPreferencePanes registers the interface builders and pane classes, then walks a
 * table and adds the panes that have a builder and are not in the window yet. The form builders
 * share small helpers that create a control, name it after its setting and bind it to the user
 * defaults under that key. Label texts are looked up by the pane's prefix plus the setting's key,
 * so a changed key moves the binding, the object name and the label together.
 */
#include "app/preferences/StandardPreferencePanes.h"

#include "app/preferences/PreferencePaneColors.h"
#include "app/preferences/PreferencePaneDateFormats.h"
#include "app/preferences/PreferencePaneEventIcons.h"
#include "app/preferences/PreferencePaneHistory.h"

#include "app/ui/UserDefaultsBinding.h"
#include "auxiliary/NibRegistry.h"
#include "auxiliary/VexPreferenceWindowController.h"
#include "platform/images/Images.h"

#include "platform/foundation/LocalizedString.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// PreferencePaneSupport::newPaneView uses the same number for the panes with a class of their own;
// change both together to keep the panes equally wide.
constexpr int paneWidth = 660; // wide enough for the toolbar of all eight panes

// A pane's form: a fixed width, its height what its rows need.
QWidget *newPane(const QString &nibName)
{
    auto *pane = new QWidget;
    // The object name is the part before the first dot: "PreferencePaneGeneral.nib" gives
    // "PreferencePaneGeneral".
    pane->setObjectName(nibName.section(u'.', 0, 0));
    pane->setFixedWidth(paneWidth);
    return pane;
}

QWidget *finishPane(QWidget *pane)
{
    // This has to come after the last row is added, because the height is taken from what the
    // layout holds at that moment. The width stays at the fixed value from newPane.
    pane->adjustSize();
    return pane;
}

QLabel *explanation(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(localizedString(key), parent);
    label->setWordWrap(true);
    QFont small = label->font();
    // The label's font is a copy, so it is scaled here and then set again; 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A check box for the Boolean setting `key`, labelled with the text of prefix + key.
QCheckBox *settingCheckBox(const QString &prefix, const QString &key, QWidget *parent)
{
    // With the prefix "_PreferencePaneGeneral_" and the key "showHelpBars" the text key is
    // "_PreferencePaneGeneral_showHelpBars", while the object name and the setting remain
    // "showHelpBars".
    auto *box = new QCheckBox(localizedString(prefix + key), parent);
    box->setObjectName(key);
    UserDefaultsBinding::bindCheckBox(box, key);
    return box;
}

// A spin box for the integer setting `key` with its unit after it.
QWidget *settingSpinBox(const QString &key, int minimum, int maximum, const QString &unitKey, QWidget *parent,
                        QSpinBox **created = nullptr)
{
    auto *row = new QWidget(parent);
    auto *box = new QSpinBox(row);
    box->setObjectName(key);
    // The range comes before the binding: a new QSpinBox only spans 0 to 99, and a larger stored
    // value such as 120 would be cut if it were set first.
    box->setRange(minimum, maximum);
    UserDefaultsBinding::bindSpinBox(box, key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(new QLabel(localizedString(unitKey), row));
    layout->addStretch();
    // The return value is the row that wraps the box and its unit, so callers that want to adjust
    // the box itself get it through this pointer.
    if (created)
        *created = box;
    return row;
}

// A pop-up for the integer setting `key` with the values 0 … count − 1, each item labelled with the
// text of prefix + key + "_" + value.
QComboBox *settingComboBox(const QString &prefix, const QString &key, int count, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(key);
    // Each item carries its value as data besides its position. For "genderSymbols" and a count of
    // 3 the text keys end in "genderSymbols_0" to "genderSymbols_2". The items are in place before
    // the binding, so that a stored value has an item to select.
    for (int value = 0; value < count; ++value)
        box->addItem(localizedString(prefix + key + u'_' + QString::number(value)), value);
    UserDefaultsBinding::bindComboBox(box, key);
    return box;
}

QGroupBox *section(const QString &titleKey, QWidget *parent)
{
    auto *group = new QGroupBox(localizedString(titleKey), parent);
    group->setFlat(true);
    return group;
}

QWidget *buildGeneralPane(QObject *)
{
    const QString prefix = QStringLiteral("_PreferencePaneGeneral_");
    QWidget *pane = newPane(StandardPreferencePanes::generalNib);
    auto *layout = new QVBoxLayout(pane);

    QGroupBox *persons = section(prefix + QStringLiteral("PersonsSection"), pane);
    auto *personRows = new QFormLayout(persons);
    // 0 (or less) caps nobody's age, so the box starts there.
    QSpinBox *maxAge = nullptr;
    personRows->addRow(localizedString(prefix + QStringLiteral("maxPersonAge")),
                       settingSpinBox(QStringLiteral("maxPersonAge"), 0, 200,
                                      prefix + QStringLiteral("YearsUnit"), persons, &maxAge));
    // QSpinBox shows this text instead of the number when it stands at its minimum, so it appears
    // exactly at 0. Raising the minimum would attach the text to another age.
    maxAge->setSpecialValueText(localizedString(prefix + QStringLiteral("NoAgeLimit")));
    personRows->addRow(localizedString(prefix + QStringLiteral("genderSymbols")),
                       settingComboBox(prefix, QStringLiteral("genderSymbols"), 3, persons));
    layout->addWidget(persons);

    // Each key serves as setting name, object name and end of the label's text key, so it must be
    // spelled exactly as the setting is. The order of the groups matters too: the code after the
    // loop reaches the editing section as index 0 and the display section as index 1.
    const struct {
        const char *section;
        std::initializer_list<const char *> keys;
    } groups[] = {
        {"EditingSection",
         {"showRemoveItemsWarning", "editInsertedObjects", "AutoCompletitionEnabled",
          "propagateCoordinatesToOtherEventsOnSet", "reduceLargePictureSizesForMedia"}},
        {"DisplaySection",
         {"showHelpBars", "showHelpTextInEmptyList", "animateFloatingWidgets", "panePositionsEditable",
          "keyboardPaneNavigationEnabled", "alwaysSizeToFitCharts", "AutoStartSlideShowInMediaPane"}},
    };
    // The display's short texts stand in two columns, so that the pane fits a screen of 900
    // pixels with room for the window's title and the desktop's panel.
    QList<QGroupBox *> sections;
    // The column of each section is kept so that the form rows built after the loop can go below
    // its check boxes.
    QList<QVBoxLayout *> sectionRows;
    for (const auto &group : groups) {
        QGroupBox *box = section(prefix + QLatin1String(group.section), pane);
        auto *rows = new QVBoxLayout(box);
        // The addresses tell whether this is the first group, which works only because the loop
        // takes each group by reference; a copy would never match and the editing section would
        // get two columns as well.
        const bool twoColumns = &group != &groups[0];
        auto *grid = new QGridLayout;
        int index = 0;
        for (const char *key : group.keys) {
            // In two columns the boxes fill row by row: index 5 goes to row 2, column 1, and the
            // seventh display box, index 6, stands alone in row 3, column 0. In one column the
            // index is the row.
            const int row = twoColumns ? index / 2 : index;
            const int column = twoColumns ? index % 2 : 0;
            grid->addWidget(settingCheckBox(prefix, QLatin1String(key), box), row, column);
            ++index;
        }
        rows->addLayout(grid);
        layout->addWidget(box);
        sections.append(box);
        sectionRows.append(rows);
    }

    // The form layout is made without a parent; addLayout below hands it to the section's column,
    // which then owns it.
    auto *editingFields = new QFormLayout;
    auto *datePickerFormat = new QLineEdit(sections[0]);
    datePickerFormat->setObjectName(QStringLiteral("dateFormatForDatePicker"));
    UserDefaultsBinding::bindLineEdit(datePickerFormat, QStringLiteral("dateFormatForDatePicker"));
    editingFields->addRow(localizedString(prefix + QStringLiteral("dateFormatForDatePicker")),
                          datePickerFormat);
    sectionRows[0]->addLayout(editingFields);

    QGroupBox *display = sections[1];
    auto *background = new QFormLayout;
    background->addRow(localizedString(prefix + QStringLiteral("mainWindowToolbarBackground")),
                       settingComboBox(prefix, QStringLiteral("mainWindowToolbarBackground"), 2, display));
    // The last number is the count of choices, so each value from 0 to 6 needs its own text under
    // this key. A further choice needs a higher count and one more text.
    background->addRow(localizedString(prefix + QStringLiteral("panesBackgroundColor")),
                       settingComboBox(prefix, QStringLiteral("panesBackgroundColor"), 7, display));
    sectionRows[1]->addLayout(background);
    return finishPane(pane);
}

QWidget *buildNameFormatPane(QObject *)
{
    const QString prefix = QStringLiteral("_PreferencePaneNameFormat_");
    QWidget *pane = newPane(StandardPreferencePanes::nameFormatNib);
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(new QLabel(localizedString(prefix + QStringLiteral("Heading")), pane));
    // The group makes the radio buttons exclusive and belongs to the pane, so it goes away with
    // it. Each button's id is its format number, 0 to 4, which lets the group's choice be handled
    // as an integer.
    auto *orders = new QButtonGroup(pane);
    orders->setObjectName(QStringLiteral("nameFormat"));
    for (int format = 0; format <= 4; ++format) {
        auto *button = new QRadioButton(
            localizedString(prefix + QStringLiteral("Format") + QString::number(format)), pane);
        button->setObjectName(QStringLiteral("nameFormat_") + QString::number(format));
        orders->addButton(button, format);
        layout->addWidget(button);
    }
    // Bound only once all five buttons are in the group, so that the stored format finds its
    // button.
    UserDefaultsBinding::bindButtonGroup(orders, QStringLiteral("nameFormat"));
    layout->addSpacing(8);
    layout->addWidget(explanation(prefix + QStringLiteral("Explanation"), pane));
    return finishPane(pane);
}

QWidget *buildPdfPane(QObject *)
{
    const QString prefix = QStringLiteral("_PreferencePanePDF_");
    QWidget *pane = newPane(StandardPreferencePanes::pdfNib);
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(settingCheckBox(prefix, QStringLiteral("exportPDFsWithTransparentBackground"), pane));
    layout->addWidget(explanation(prefix + QStringLiteral("Explanation"), pane));
    return finishPane(pane);
}

QWidget *buildAutoSavePane(QObject *)
{
    const QString prefix = QStringLiteral("_PreferencePaneAutoSave_");
    QWidget *pane = newPane(StandardPreferencePanes::autoSaveNib);
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(settingCheckBox(prefix, QStringLiteral("AutoSaveActive"), pane));
    auto *rows = new QFormLayout;
    // Filled by settingSpinBox below, so that the enabled state can be tied to the box and not to
    // its whole row. The upper limit of 24 * 60 is 1440 minutes, one day.
    QSpinBox *interval = nullptr;
    // An interval of 0 minutes counts as 1, so the box starts at 1.
    rows->addRow(localizedString(prefix + QStringLiteral("AutoSaveInterval")),
                 settingSpinBox(QStringLiteral("AutoSaveInterval"), 1, 24 * 60,
                                prefix + QStringLiteral("MinutesUnit"), pane, &interval));
    layout->addLayout(rows);
    // The lambda takes the state from the stored setting, not from the check box above, so it
    // gives the right answer whichever control changed the setting.
    UserDefaultsBinding::follow(interval, QStringLiteral("AutoSaveActive"), [interval] {
        interval->setEnabled(UserDefaults::standard().boolean(QStringLiteral("AutoSaveActive")));
    });
    layout->addWidget(explanation(prefix + QStringLiteral("Explanation"), pane));
    return finishPane(pane);
}

} // namespace

void registerStandardPreferencePaneNibs()
{
    NibRegistry::registerNib(StandardPreferencePanes::generalNib, buildGeneralPane);
    NibRegistry::registerNib(StandardPreferencePanes::nameFormatNib, buildNameFormatPane);
    NibRegistry::registerNib(StandardPreferencePanes::pdfNib, buildPdfPane);
    NibRegistry::registerNib(StandardPreferencePanes::autoSaveNib, buildAutoSavePane);
}

void registerProgramPreferencePaneClasses()
{
    PreferencePaneColors::registerPane();
    PreferencePaneEventIcons::registerPane();
    PreferencePaneDateFormats::registerPane();
    PreferencePaneHistory::registerPane();
}

void addProgramPreferencePanes(VexPreferenceWindowController &controller)
{
    // Both registrations must precede the loop, which silently passes over a row whose interface
    // has no builder.
    registerStandardPreferencePaneNibs();
    registerProgramPreferencePaneClasses();
    struct Row {
        const char *nib, *nameKey, *icon, *className;
    };
    // The rows are added in this order. The nib names must match the names the builders are
    // registered under, such as StandardPreferencePanes::generalNib, since the lookup goes by
    // text. Name keys and icon files follow no single pattern, so each is written out. A null
    // className marks a pane without a class of its own.
    static constexpr Row rows[] = {
        {"PreferencePaneGeneral.nib", "_PreferencePaneGeneralName", "PreferencePaneGeneral.png", nullptr},
        {"PreferencePaneColors.nib", "_PreferencePaneColorName", "PreferencePaneColor.png",
         "PreferencePaneColors"},
        {"PreferencePaneEventIcons.nib", "_PreferencePaneEventIconsName", "PreferencePaneEventIcons.png",
         "PreferencePaneEventIcons"},
        {"PreferencePaneDateFormats.nib", "_PreferencePaneDateFormatsName", "PreferencePaneDateFormats.png",
         "PreferencePaneDateFormats"},
        {"PreferencePaneNameFormat.nib", "_PreferencePaneNameFormatName", "PreferencePaneNameFormat.png",
         nullptr},
        {"PreferencePanePDF.nib", "_PreferencePaneNamePDF", "PreferencePanePDF.png", nullptr},
        {"PreferencePaneAutoSave.nib", "_PreferencePaneNameAutoSave", "PreferencePaneAutoSave.png", nullptr},
        {"PreferencePaneHistory.nib", "_PreferencePaneNameHistory", "PreferencePaneHistory.png",
         "PreferencePaneHistory"},
    };
    for (const Row &row : rows) {
        const QString nib = QString::fromLatin1(row.nib);
        // The second test makes a repeated call harmless: a pane that the controller already has
        // under this nib name is not added again.
        if (!NibRegistry::builderForNib(nib) || controller.paneForNibName(nib))
            continue;
        const QString name = localizedString(QString::fromLatin1(row.nameKey));
        const QImage icon = Images::imageNamed(QString::fromLatin1(row.icon));
        // A class name selects the call that passes it on as the custom pane class; the other rows
        // give only nib, name and icon.
        if (row.className)
            controller.addPreferencePaneFromNibFileNamedAndPaneNameAndIconAndCustomPaneClassName(
                nib, name, icon, QString::fromLatin1(row.className));
        else
            controller.addPreferencePaneFromNibFileNamed(nib, name, icon);
    }
}
