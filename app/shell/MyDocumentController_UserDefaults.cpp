// The default value of every application-wide setting, written at launch where a key has none.

#include "app/shell/MyDocumentController.h"

#include "model/DateParser.h"
#include "model/Event.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"

#include <QColor>
#include <QLocale>

namespace {

// A value already stored under the key stays as it is, so running the defaults at every launch
// keeps what the user chose.
void writeIfAbsent(const QString &key, const QVariant &value)
{
    UserDefaults::standard().setValueIfAbsent(key, value);
}

} // namespace

void MyDocumentController::setStandardUserDefaults()
{
    Event::addStandardEventInfos();
    // Without force, colors stored earlier survive the launch.
    setStandardUserDefaultColors(false);
    writeIfAbsent(QStringLiteral("maxPersonAge"), 90);
    DateParser::setStandardDateFormatsIfNecessary();
    for (const char *key : {"reduceLargePictureSizesForMedia"}) // the one Boolean of the list that starts off
        writeIfAbsent(QString::fromLatin1(key), false);
    for (const char *key :
         {"propagateCoordinatesToOtherEventsOnSet", "showHelpTextInEmptyList", "showHelpBars",
          "panePositionsEditable", "showRemoveItemsWarning", "alwaysSizeToFitCharts",
          "animateFloatingWidgets", "keyboardPaneNavigationEnabled", "showNumberOfItemsInSubPaneDisplayName",
          "AutoStartSlideShowInMediaPane"})
        writeIfAbsent(QString::fromLatin1(key), true);
    writeIfAbsent(QStringLiteral("adjustDateDateFormat"), QStringLiteral("MM/dd/yyyy"));
    writeIfAbsent(QStringLiteral("AutoCompletitionEnabled"), true);

    // Not passed through writeIfAbsent(), because the format is worked out from the locale only
    // when the key has no value.
    const QString datePickerKey = QStringLiteral("dateFormatForDatePicker");
    if (!UserDefaults::standard().hasValue(datePickerKey)) {
        QString format = QLocale().dateFormat(QLocale::ShortFormat);
        // A short year is widened to four digits: M/d/yy becomes M/d/yyyy. The check is needed
        // because replace() changes every pair, so dd/MM/yyyy would otherwise end in eight
        // letters.
        if (!format.contains(QStringLiteral("yyyy")))
            format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        UserDefaults::standard().setValue(datePickerKey, format);
    }
    // updateAutoSave() reads both keys: 0 or false means no timer, and the interval counts in
    // minutes, so 10 saves every ten minutes once the user turns it on.
    writeIfAbsent(QStringLiteral("AutoSaveActive"), false);
    writeIfAbsent(QStringLiteral("AutoSaveInterval"), 10);
}

// With force set, the stored colors are overwritten by the standard ones; without it, only keys
// that have no value are filled.
void MyDocumentController::setStandardUserDefaultColors(bool force)
{
    UserDefaults &defaults = UserDefaults::standard();
    struct StandardColor {
        const char *key;
        float red, green, blue;
    };
    // Components run from 0 to 1, as QColor::fromRgbF() expects; alpha is added as 1 below, so
    // each color is opaque.
    static constexpr StandardColor colors[] = {
        {"functionsListBackgroundColor", 0.7f, 0.81f, 0.985f},
        {"paneTabHeaderColor", 0.7f, 0.81f, 0.985f},
        {"manColor", 0.6f, 0.7f, 1.0f},
        {"womanColor", 1.0f, 0.7f, 0.6f},
        {"childColor", 1.0f, 1.0f, 0.7f},
    };
    for (const StandardColor &color : colors) {
        const QString key = QString::fromLatin1(color.key);
        if (force || !defaults.hasValue(key))
            defaults.setValue(key, KeyedArchiver::archivedDataWithRootObject(
                                       QColor::fromRgbF(color.red, color.green, color.blue, 1.0f)));
    }
    const QString panesBackground = QStringLiteral("panesBackgroundColor");
    // Stored as a plain number, not as an archived color like the entries of the table.
    if (force || !defaults.hasValue(panesBackground))
        defaults.setValue(panesBackground, 0);
    // Written only when it holds another style: a launch never writes it, a reset returns it to 0.
    const QString toolbarBackground = QStringLiteral("mainWindowToolbarBackground");
    // With force, a stored 2 is set back to 0, while a stored 0 causes no write.
    if ((force || !defaults.hasValue(toolbarBackground)) && defaults.integer(toolbarBackground) != 0)
        defaults.setValue(toolbarBackground, 0);
}
