#pragma once
// The fan chart of a person ("personObject"): the person in the middle and the ancestors (or
// descendants) in concentric rings, each generation one ring, each person a segment inside the
// range of the person it descends from (or leads to).

#include "charts/views/BaseChartFunctionPaneController.h"

class FanChartPaneBox;
class Person;

class FanChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    // The ranges the options view offers; stored values are brought into them.
    static constexpr int minimumGenerations = 1, maximumGenerations = 12;
    static constexpr double minimumAngle = 90, maximumAngle = 360;
    static constexpr double minimumItemHeight = 30, maximumItemHeight = 300;
    static constexpr double minimumHeightIncrement = 0, maximumHeightIncrement = 200;
    static constexpr double minimumCircleDistance = 0, maximumCircleDistance = 50;
    static constexpr double minimumItemDistance = 0, maximumItemDistance = 20;

    explicit FanChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~FanChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;

    void rebuild() override;
    FanChartPaneBox *centerBox() const { return m_centerBox.get(); }
    Person *personObject() const;

    // The options as the chart is built from them, clamped.
    int type() const;
    int generations() const;
    double itemHeight() const;
    double heightIncrement() const;
    double circleDistance() const;
    double itemDistance() const;
    double angle() const;
    int style() const;

protected:
    QWidget *buildOptionsView() override;

private:
    std::shared_ptr<FanChartPaneBox> m_centerBox;
};
