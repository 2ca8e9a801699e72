/*
 * Turns a person and the chosen rule into one colour for drawing. colorForPerson() picks a helper
 * by the rule's number, and the helpers read the person and, for dates and ages, the limits in
 * Inputs. A helper that lacks its data returns either defaultColor or nothing, and in the second
 * case the rule supplies its own substitute. Darkening comes last and so applies to whichever
 * colour was chosen.
 */
#include "gl/tree/VirtualTree_ColorRule.h"

#include "model/Label.h"
#include "model/Person.h"
#include "platform/appearance/ColorAdditions.h"

namespace VirtualTree_ColorRule {

namespace {

GLEngineColor fromQColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
}

GLEngineColor genderColor(const Person &person)
{
    return fromQColor(person.isFemale() ? ColorAdditions::womanColor() : ColorAdditions::manColor());
}

// The label's colour, or nothing for a person without a label (or one whose colour cannot be read).
std::optional<GLEngineColor> labelColor(const Person &person)
{
    const auto *label = dynamic_cast<const Label *>(person.label());
    if (!label)
        return std::nullopt;
    const QColor color = label->color();
    if (!color.isValid())
        return std::nullopt;
    return fromQColor(color);
}

GLEngineColor birthDateColor(const Person &person, const Inputs &inputs)
{
    const QDateTime birth = person.birthDateAsDate();
    if (!birth.isValid() || !inputs.firstBirthDate.isValid() || !inputs.lastBirthDate.isValid())
        return defaultColor;
    // Both spans are counted back from the latest birth, so their signs cancel and t runs from 0
    // for the latest to 1 for the earliest. The earliest born become yellow (1, 1, 0), the latest
    // blue (0, 0, 1).
    const double range = double(inputs.lastBirthDate.msecsTo(inputs.firstBirthDate)) / 1000.0;
    // Everyone dated born on one day: all are the earliest born.
    const double t = range == 0.0 ? 0.0 : (double(inputs.lastBirthDate.msecsTo(birth)) / 1000.0) / range;
    return {float(t), float(t), float(1.0 - t), 1.0f};
}

GLEngineColor ageColor(const Person &person, const Inputs &inputs)
{
    bool capped = false;
    const double age = person.getPersonsAge(&capped);
    // An age of 0 or a capped one gets the default colour, and a maximum of 0 would divide by
    // zero. With a maximum of 80, an age of 20 gives t = 0.25 and the colour (0.75, 0.75, 0.25).
    if (age == 0.0 || capped || inputs.maxPersonAge == 0.0f)
        return defaultColor;
    const float t = float(age) / inputs.maxPersonAge;
    return {1.0f - t, 1.0f - t, t, 1.0f};
}

} // namespace

GLEngineColor colorForPerson(const Person &person, int generation, const Inputs &inputs)
{
    static constexpr GLEngineColor white{1.0f, 1.0f, 1.0f, 1.0f};
    GLEngineColor color = defaultColor;
    switch (inputs.personColor) {
    case 0:
        color = genderColor(person);
        break;
    case 1:
        color = birthDateColor(person, inputs);
        break;
    case 2:
        color = labelColor(person).value_or(genderColor(person));
        break;
    case 4:
        color = ageColor(person, inputs);
        break;
    case 5:
        color = white;
        break;
    case 6:
        color = fromQColor(ColorAdditions::colorForHierarchicalLevel(generation));
        break;
    case 7:
        color = labelColor(person).value_or(white);
        break;
    default:
        break;
    }
    // Alpha is left out, so the box gets darker but not more transparent.
    if (inputs.showDeadPersonsDarker && !person.isLiving()) {
        color.r *= 0.35f;
        color.g *= 0.35f;
        color.b *= 0.35f;
    }
    return color;
}

} // namespace VirtualTree_ColorRule
