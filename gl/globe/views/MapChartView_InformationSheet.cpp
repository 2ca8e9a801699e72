// The sheet for the pin or city under the pointer: the hover test, the sheet's text, its fading and
// gliding, and its drawing in the 2D overlay.

#include "gl/engine/GLEngineGL.h"
#include "gl/globe/MapChartGeometry.h"
#include "gl/globe/MapChartPlacesRequest.h"
#include "gl/globe/views/MapChartPin.h"
#include "gl/globe/views/MapChartPlace.h"
#include "gl/globe/views/MapChartView.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// Copies the application's font, so the sheet follows its family. The size is set in pixels and
// cut to a whole number, and setPixelSize() replaces whatever size the font came with.
GLEngineTextAttributes style(double points, bool bold, double baselineOffset = 0.0)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(points));
    font.setBold(bold);
    return {font, Qt::white, baselineOffset};
}

// Built on the first call and then kept, as in the four functions below: the font is read once the
// application exists, and a later change of the application font does not reach the sheet. Only
// this style has a baseline offset; it is shared by the gender icon and the name beside it.
const GLEngineTextAttributes &personNameStyle()
{
    static const GLEngineTextAttributes attributes = style(12.0, true, 3.0);
    return attributes;
}
const GLEngineTextAttributes &titleStyle()
{
    static const GLEngineTextAttributes attributes = style(12.0, true);
    return attributes;
}
const GLEngineTextAttributes &dateStyle()
{
    static const GLEngineTextAttributes attributes = style(10.0, true);
    return attributes;
}
const GLEngineTextAttributes &bodyStyle()
{
    static const GLEngineTextAttributes attributes = style(10.0, false);
    return attributes;
}
const GLEngineTextAttributes &descriptionStyle()
{
    static const GLEngineTextAttributes attributes = style(8.0, false);
    return attributes;
}

// The empty third member is the place of a run's icon, which informationSheetTextForPin() fills
// for a person's gender.
void append(GLEngineAttributedString &string, const QString &text, const GLEngineTextAttributes &attributes)
{
    string.push_back({text, attributes, {}});
}

const QString lineBreak = QStringLiteral("\r");

} // namespace

// Turns device pixels into the points of the overlay. While drawing to an image one pixel is one
// point, so conversions must use this and not devicePixelRatioF() directly.
double MapChartView::pixelRatio() const
{
    return isCurrentlyDrawingToImage() ? 1.0 : devicePixelRatioF();
}

// Screen coordinates are pixels counted from the bottom, the result is points counted from the
// top. With a ratio of 2 and a height of 600, the pixel (400, 300) becomes (200, 450).
QPointF MapChartView::overlayPointForVertex(const GLEngineVertex &vertex) const
{
    const GLEngineVertex screen = screenCoordinatesForVertex(vertex);
    const double ratio = pixelRatio();
    return {double(screen.x) / ratio, double(drawingSize().height()) - double(screen.y) / ratio};
}

// When m_pointerLocation is set, its answer replaces the real cursor and is passed on without the
// bounds test. The point counts Y from the top; checkInformationSheet() turns it over.
std::optional<QPointF> MapChartView::pointerInView() const
{
    if (m_pointerLocation)
        return m_pointerLocation();
    const QPointF local = mapFromGlobal(QCursor::pos().toPointF());
    if (!rect().contains(local.toPoint()))
        return std::nullopt;
    return local;
}

// Takes p in points with Y counted from the bottom and scales it to pixels, the unit of the screen
// coordinates. Pins are tried before cities, so a pin covers a city at the same spot, and the
// first hit in the container's order wins, not the nearest. objectPosition may be null and is
// written only on a hit.
MapChartView::SheetObject MapChartView::objectAtCursorPosition(QPointF p,
                                                               GLEngineVertex *objectPosition) const
{
    const double ratio = pixelRatio();
    const QPointF pixels(p.x() * ratio, p.y() * ratio);
    for (const auto &pin : m_pins) {
        const GLEngineVertex v =
            MapChartGeometry::scenePoint(pin->longitude(), pin->latitude(), m_currentDistance);
        const GLEngineVertex s = screenCoordinatesForVertex(v);
        if (!MapChartGeometry::inHoverSquare(pixels, s.x, s.y))
            continue;
        // A pin behind the globe cannot be under the pointer.
        if (!MapChartGeometry::facesCamera(v, m_currentRotationX, m_currentRotationY, m_currentDistance))
            continue;
        if (objectPosition)
            *objectPosition = v;
        return pin;
    }
    for (const auto &[name, place] : m_placesDictionary) {
        const GLEngineVertex v = place->vertex();
        const GLEngineVertex s = screenCoordinatesForVertex(v);
        if (!MapChartGeometry::inHoverSquare(pixels, s.x, s.y))
            continue;
        if (objectPosition)
            *objectPosition = v;
        return place;
    }
    return std::monostate();
}

// Moves the sheet on by one step of dt: finds the object under the pointer, fades, swaps the text
// when the object changes, then glides. A dt of 0.1 adds 0.3 to the alpha while the pointer rests
// on an object and takes off 0.2 while it is on none.
void MapChartView::checkInformationSheet(float dt)
{
    const SheetObject previous = m_currentObjectForInformationSheet;
    GLEngineVertex position;
    SheetObject found;
    // The pointer's Y is turned to count from the bottom, as the hit test expects: at a height of
    // 600, 150 becomes 450. position is read below only after a hit, when the test has filled it.
    if (const std::optional<QPointF> pointer = pointerInView())
        found = objectAtCursorPosition(QPointF(pointer->x(), double(height()) - pointer->y()), &position);

    const auto setSelected = [](const SheetObject &object, bool selected) {
        if (const auto *pin = std::get_if<std::shared_ptr<MapChartPin>>(&object))
            (*pin)->setSelected(selected);
        else if (const auto *place = std::get_if<std::shared_ptr<MapChartPlace>>(&object))
            (*place)->setSelected(selected);
    };
    // The string and the target position stay, so the old sheet can still be drawn while it fades
    // out. The object is forgotten at once, so returning to it before the fade ends builds its
    // text anew.
    if (std::holds_alternative<std::monostate>(found)) {
        m_informationSheetAlpha -= 2.0f * dt;
        m_currentObjectForInformationSheet = std::monostate();
    } else if (found == previous) {
        m_informationSheetAlpha += 3.0f * dt;
    } else {
        // The alpha is left alone in this step and grows from the next one. Going straight from
        // one pin to another therefore swaps the text without a new fade from zero.
        m_currentObjectForInformationSheet = found;
        setSelected(found, true);
        GLEngineAttributedString text;
        if (const auto *pin = std::get_if<std::shared_ptr<MapChartPin>>(&found))
            text = informationSheetTextForPin(**pin);
        else
            text = informationSheetTextForPlace(*std::get<std::shared_ptr<MapChartPlace>>(found));
        // Both the making of the new string and the destruction of the one it replaces happen
        // inside this call, with the view's context current.
        withContextCurrent(
            [&] { m_informationSheetString = std::make_unique<GLEngineString>(std::move(text)); });
        m_informationSheetTargetPosition = position;
    }
    m_informationSheetAlpha = std::clamp(m_informationSheetAlpha, 0.0f, 1.0f);
    // An object still under the pointer must stay selected, so the previous one is released only
    // after a change. For an empty previous object setSelected does nothing.
    if (previous != m_currentObjectForInformationSheet)
        setSelected(previous, false);
    // Each step covers dt * 10 of the way that is left, so the sheet slows down as it arrives.
    // With a dt of 0.02 and a target 10 away, it stands at 2 after one step and at 3.6 after the
    // next.
    m_informationSheetCurrentPosition.x +=
        (m_informationSheetTargetPosition.x - m_informationSheetCurrentPosition.x) * dt * 10.0f;
    m_informationSheetCurrentPosition.y +=
        (m_informationSheetTargetPosition.y - m_informationSheetCurrentPosition.y) * dt * 10.0f;
    m_informationSheetCurrentPosition.z +=
        (m_informationSheetTargetPosition.z - m_informationSheetCurrentPosition.z) * dt * 10.0f;
}

// Writes one block for each event: a line with the person or the couple, then a line with date,
// place and kind of event, and for a person's event the user's description below.
GLEngineAttributedString MapChartView::informationSheetTextForPin(const MapChartPin &pin)
{
    // The date is fetched once for each event and kept beside it, so the sort does not ask the
    // model at every comparison. The stable sort leaves events of the same date in the pin's
    // order.
    std::vector<std::pair<QDateTime, Event *>> events;
    for (Event *event : pin.events())
        events.emplace_back(event->dateAsDate(), event);
    // Earliest first; events without a date before the dated ones.
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) {
        if (a.first.isValid() != b.first.isValid())
            return !a.first.isValid();
        return a.first < b.first;
    });
    // Cutting comes after sorting, so the first ten in order stay. Of three undated and nine dated
    // events, the three undated and the seven earliest dated ones are shown.
    if (events.size() > 10)
        events.resize(10);
    GLEngineAttributedString text;
    for (const auto &[date, event] : events) {
        // Two breaks make an empty line between blocks; testing the text keeps them from the start
        // of the sheet.
        if (!text.empty())
            append(text, lineBreak + lineBreak, bodyStyle());
        if (const auto *personEvent = dynamic_cast<const PersonEvent *>(event)) {
            if (const Person *person = personEvent->person()) {
                text.push_back({QString(), personNameStyle(), person->genderIcon()});
                append(text, person->fullName(), personNameStyle());
            }
            append(text, lineBreak, bodyStyle());
        } else if (const auto *familyEvent = dynamic_cast<const FamilyEvent *>(event)) {
            const Family *family = familyEvent->family();
            const Person *man = family ? family->man() : nullptr;
            const Person *woman = family ? family->woman() : nullptr;
            if (man)
                append(text, man->fullName(), titleStyle());
            if (woman) {
                // The ampersand needs both partners; with one missing, the other's name stands
                // alone.
                if (man)
                    append(text, QStringLiteral(" & "), bodyStyle());
                append(text, woman->fullName(), titleStyle());
            }
            append(text, lineBreak, bodyStyle());
        }
        // Date and place each bring their own trailing spaces, so a missing one leaves no gap
        // before the kind of event.
        if (const QString dateText = event->date(); !dateText.isEmpty()) {
            append(text, dateText, dateStyle());
            append(text, QStringLiteral("  "), dateStyle());
        }
        if (const std::optional<QString> location = event->locationString()) {
            append(text, *location, bodyStyle());
            append(text, QStringLiteral("  "), bodyStyle());
        }
        append(text, event->localizedEventTypeString(), bodyStyle());
        if (dynamic_cast<const PersonEvent *>(event)) {
            if (const QString description = event->userDescription(); !description.isEmpty()) {
                append(text, lineBreak, descriptionStyle());
                append(text, description, descriptionStyle());
            }
        }
    }
    return text;
}

GLEngineAttributedString MapChartView::informationSheetTextForPlace(const MapChartPlace &place)
{
    GLEngineAttributedString text;
    append(text, place.name(), titleStyle());
    append(text, lineBreak, bodyStyle());
    append(text,
           formatString(localizedString(QStringLiteral("_MapChartPane_PopuplationInformationSheetString")),
                        MapChartPlacesRequest::populationOf(place.cityDictionary())),
           bodyStyle());
    return text;
}

// Draws nothing before the first hover or after the sheet has faded out. It turns the depth test
// off and sets additive blending without restoring either itself, so whatever draws next must set
// the state it needs.
void MapChartView::drawInformationSheet()
{
    if (!m_informationSheetString || !(m_informationSheetAlpha > 0.0f))
        return;
    glDisable(GL_DEPTH_TEST);
    // The gliding position is a point in the scene and is projected anew at each drawing, so the
    // sheet moves with the globe.
    const GLEngineVertex screen = screenCoordinatesForVertex(m_informationSheetCurrentPosition);
    const double ratio = pixelRatio();
    const QSizeF text = m_informationSheetString->frameSize();
    const QSizeF view = drawingSize();
    const QPointF topLeft =
        MapChartGeometry::sheetTopLeft(float(screen.x / ratio), float(screen.y / ratio), text, view);
    const float left = float(topLeft.x()), top = float(topLeft.y());
    const float w = float(text.width()), th = float(text.height());
    // Rounding down puts any depth from 0 to just under 1 at 0.
    const float depth = std::floor(screen.z);
    glDisable(GL_TEXTURE_RECTANGLE_EXT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The background reaches 5 points beyond the text on each side: a text of 100 by 40 at (20,
    // 30) gets a box from (15, 25) to (125, 75). Its opacity runs from 0.8 at the top value to 0.6
    // at the far edge, both scaled by the sheet's alpha.
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.0f, 0.0f, 0.8f * m_informationSheetAlpha);
    glVertex3f(left - 5.0f, top - 5.0f, depth);
    glVertex3f(left + w + 5.0f, top - 5.0f, depth);
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f * m_informationSheetAlpha);
    glVertex3f(left + w + 5.0f, top + th + 5.0f, depth);
    glVertex3f(left - 5.0f, top + th + 5.0f, depth);
    glEnd();
    // From here on colours are added to what is there, so the text brightens the dark box; the
    // white set next carries the fade into it.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, m_informationSheetAlpha);
    m_informationSheetString->drawAtPoint(topLeft);
}
