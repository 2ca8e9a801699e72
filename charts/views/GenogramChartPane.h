#pragma once
// The genogram of a family ("familyObject", or the representative family of "personObject"): the
// couple with its children in birth order, each child's partner and children below that child,
// and above each partner that partner's parents' family with the brothers and sisters, for a
// number of generations upward.

#include "charts/views/BaseChartFunctionPaneController.h"

class Family;
class GenogramChartConnection;

class GenogramChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    static constexpr int minimumGenerations = 1;
    static constexpr int maximumGenerations = 10;

    explicit GenogramChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~GenogramChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;

    void rebuild() override;
    Family *startFamily() const;
    // "generationsCount" within the range the options offer.
    int generationsCount() const;

protected:
    QWidget *buildOptionsView() override;
};
