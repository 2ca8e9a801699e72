// The name overlay's content: the hovered person's name, label, events and picture.

#include "drawing/GraphicsUtilities.h"
#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineImageEffects.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/Person.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

// Every text style below comes from here, so they differ only in size, weight and, for the name,
// baseline offset.
GLEngineTextAttributes style(double points, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return {font, Qt::white, 0.0};
}

// Built on the first call and kept for the life of the program, as are the styles below: an
// application font set after that no longer reaches them.
const GLEngineTextAttributes &nameStyle()
{
    static const GLEngineTextAttributes attributes = [] {
        GLEngineTextAttributes a = style(12.0, true);
        a.baselineOffset = 2.0;
        return a;
    }();
    return attributes;
}
const GLEngineTextAttributes &boldEventStyle()
{
    static const GLEngineTextAttributes attributes = style(10.0, true);
    return attributes;
}
const GLEngineTextAttributes &plainEventStyle()
{
    static const GLEngineTextAttributes attributes = style(10.0, false);
    return attributes;
}

// A run holds either text or a picture. The text runs made here leave the third member at its
// default; the picture runs in nameOverlayText give it an image and an empty text.
void append(GLEngineAttributedString &string, const QString &text, const GLEngineTextAttributes &attributes)
{
    string.push_back({text, attributes, {}});
}

// Takes its runs by value and moves them out, so a string handed over as a temporary is joined on
// without copying its runs.
void append(GLEngineAttributedString &string, GLEngineAttributedString more)
{
    string.insert(string.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Date and type, as both kinds of event begin.
GLEngineAttributedString dateAndType(const Event &event)
{
    GLEngineAttributedString string;
    // An undated event starts directly with its type, without a dangling " - ".
    if (const QString date = event.date(); !date.isEmpty())
        append(string, QStringLiteral("%1 - ").arg(date), boldEventStyle());
    append(string, event.localizedEventTypeString(), boldEventStyle());
    return string;
}

// By date, the undated first.
QList<Event *> eventsByDate(const QList<ManagedObject *> &objects)
{
    // Each date is fetched once and kept beside its event, not asked for again in every
    // comparison. Objects that are not events, null pointers among them, fail the cast and drop
    // out.
    std::vector<std::pair<QDateTime, Event *>> dated;
    for (ManagedObject *object : objects)
        if (auto *event = dynamic_cast<Event *>(object))
            dated.emplace_back(event->dateAsDate(), event);
    // Validity decides before the date does. Undated A, 1950 B, 1920 C and undated D come out as
    // A, D, C, B: the sort is stable, so A and D, which compare equal, keep the order they were
    // given in.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
        if (a.first.isValid() != b.first.isValid())
            return !a.first.isValid();
        return a.first < b.first;
    });
    QList<Event *> events;
    for (const auto &[date, event] : dated)
        events.append(event);
    return events;
}

const GLEngineTextAttributes &plainAttributes()
{
    static const GLEngineTextAttributes attributes = style(10.0, false);
    return attributes;
}

} // namespace

// Each optional part brings its own leading "\r", so a missing one leaves no gap. The user's text
// goes through a single arg() call, so a "%1" typed in a description stays as it is.
GLEngineAttributedString VirtualTree_3DView::stringForEvent(const Event &event)
{
    GLEngineAttributedString string = dateAndType(event);
    if (const QString description = event.userDescription(); !description.isEmpty())
        append(string, QStringLiteral("\r%1").arg(description), plainEventStyle());
    if (const auto location = event.locationString())
        append(string, QStringLiteral("\r%1").arg(*location), plainEventStyle());
    return string;
}

// Differs from stringForEvent in naming the partner, in bold, where the description would stand. A
// null partner is allowed and just leaves that part out.
GLEngineAttributedString VirtualTree_3DView::stringForFamilyEvent(const Event &event, const Person *partner)
{
    GLEngineAttributedString string = dateAndType(event);
    if (partner)
        append(string, QStringLiteral("\r%1").arg(partner->fullName()), boldEventStyle());
    if (const auto location = event.locationString())
        append(string, QStringLiteral("\r%1").arg(*location), plainEventStyle());
    return string;
}

// Events are sorted within the person's own list and within each family, not across them: a
// marriage of 1920 still follows the person's death in 1980.
GLEngineAttributedString VirtualTree_3DView::nameOverlayText(const Person &person)
{
    GLEngineAttributedString string;
    string.push_back({QString(), nameStyle(), person.genderIcon()});
    append(string, QStringLiteral(" %1   ").arg(person.fullNameWithKekule()), nameStyle());
    if (const QImage label = person.labelImage(); !label.isNull())
        string.push_back({QString(), nameStyle(), label});
    for (Event *event : eventsByDate(person.events())) {
        // The separator goes before each event, so the first is set off from the name and nothing
        // trails after the last.
        append(string, QStringLiteral("\r\r"), plainAttributes());
        append(string, stringForEvent(*event));
    }
    for (Family *family : person.familiesWithPersonAsParent()) {
        // The same partner holds for all events of the family, so it is looked up once.
        const Person *partner = family->partnerForPerson(&person);
        for (Event *event : eventsByDate(family->events())) {
            append(string, QStringLiteral("\r\r"), plainAttributes());
            append(string, stringForFamilyEvent(*event, partner));
        }
    }
    return string;
}

// With no person under the pointer the earlier string and picture both stay as they were;
// otherwise the two are renewed together.
void VirtualTree_3DView::buildNameOverlayString()
{
    if (!m_objectUnderMouse || !m_objectUnderMouse->person())
        return;
    m_nameOverlayString = std::make_unique<GLEngineString>(nameOverlayText(*m_objectUnderMouse->person()));
    generatePersonPictureForNameOverlay();
}

// The old texture goes first, so that a person without a picture, or no person at all, leaves the
// overlay with none and not with the previous person's.
void VirtualTree_3DView::generatePersonPictureForNameOverlay()
{
    if (m_nameOverlayPersonPicture) {
        // The texture has to be handed over while the member still holds it, hence before the
        // reset.
        removeTexture(m_nameOverlayPersonPicture);
        m_nameOverlayPersonPicture.reset();
    }
    if (!m_objectUnderMouse || !m_objectUnderMouse->person())
        return;
    const QImage picture = m_objectUnderMouse->person()->bestImageWithSize(QSizeF(110.0, 110.0));
    if (picture.isNull())
        return;
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The shadow: the picture's shape in black, blurred by 10, one pixel right and down.
        const QRectF fitted = GraphicsUtilities::fittedRectInBounds(QRectF(0, 0, 128, 128), picture.size());
        QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        QPainter shade(&shadow);
        shade.fillRect(fitted.translated(1.0, 1.0), QColor(0, 0, 0, 255));
        // Painting on the shadow has to end before the blur changes its pixels in place.
        shade.end();
        GLEngineImageEffects::blurShadow(shadow, 10.0);
        // This painter ends with the enclosing block, so the image is finished before a texture is
        // made from it.
        QPainter painter(&image);
        // Shadow first: the picture then covers it, and it shows only around the edges and through
        // transparent parts.
        painter.drawImage(0, 0, shadow);
        painter.drawImage(fitted, picture, QRectF(picture.rect()));
    }
    // Rectangle textures are addressed in pixels, so coordinates across this one run from 0 to
    // 128, not from 0 to 1.
    m_nameOverlayPersonPicture = createTextureForImage(image, GL_TEXTURE_RECTANGLE_EXT);
}
