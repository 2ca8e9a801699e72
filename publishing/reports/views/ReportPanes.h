#pragma once
// The report panes of the sidebar and of the person and family lists. Each class answers its
// display name, icon, interface, options with their defaults and its generator from one row of
// the table in ReportPanes.cpp, keeps its options under its own name and generates its report
// from them.

#include "publishing/reports/views/BaseReportFunctionPaneController.h"

#include <QImage>

struct ReportPaneTraits;

// What every report pane class answers from its row of the table.
class TabledReportPane : public BaseReportFunctionPaneController {
    Q_OBJECT
public:
    TabledReportPane(std::shared_ptr<FunctionPaneDescription> description, const QString &paneName);
    QString nibName() const override;
    // The pane class's name: each report pane keeps its own options.
    QString nameForSavingPreferences() const override;
    QVariant defaultValueForKey(const QString &key) const override;
    // Generates the pane's report from its options, its object and its event selection.
    void rebuild() override;

    static QString displayNameForPane(const QString &paneName, const FunctionPaneDescription &description);
    static QImage displayIconForPane(const QString &paneName);
    static bool loadingScreenForPane(const QString &paneName);
    // The option keys of the pane, in the order of its options view.
    QStringList optionKeys() const;

protected:
    void addOptions(QFormLayout *form) override;
    bool usesEventSelector() const override;
    bool usesHistorySelector() const override;

private:
    const ReportPaneTraits &m_traits;
};

// One report pane class of the table.
#define ARBORLY_REPORT_PANE(Class)                                                                           \
    class Class final : public TabledReportPane {                                                            \
    public:                                                                                                  \
        explicit Class(std::shared_ptr<FunctionPaneDescription> description)                                 \
            : TabledReportPane(std::move(description), QStringLiteral(#Class))                               \
        {                                                                                                    \
        }                                                                                                    \
        static QString displayNameWithDescription(const FunctionPaneDescription &description)                \
        {                                                                                                    \
            return displayNameForPane(QStringLiteral(#Class), description);                                  \
        }                                                                                                    \
        static QImage displayIconWithDescription(const FunctionPaneDescription &)                            \
        {                                                                                                    \
            return displayIconForPane(QStringLiteral(#Class));                                               \
        }                                                                                                    \
        static bool displayLoadingScreenPriorToOpen()                                                        \
        {                                                                                                    \
            return loadingScreenForPane(QStringLiteral(#Class));                                             \
        }                                                                                                    \
    };

ARBORLY_REPORT_PANE(PersonReportPane)
ARBORLY_REPORT_PANE(FamilyGroupReportPane)
ARBORLY_REPORT_PANE(KinshipReportPane)
ARBORLY_REPORT_PANE(PlacesReportPane)
ARBORLY_REPORT_PANE(EventsReportPane)
ARBORLY_REPORT_PANE(PersonListReportPane)
ARBORLY_REPORT_PANE(DistinctivePersonReportPane)
ARBORLY_REPORT_PANE(BirthdaysReportPane)

#undef ARBORLY_REPORT_PANE

namespace ReportPanes {
// Registers the eight pane classes under their names.
void registerPanes();
} // namespace ReportPanes
