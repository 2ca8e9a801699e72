/*
 * Paints the same text scenes through QPainter::drawText and through a WrappedText that keeps its
 * layout, and requires the two results to be equal. A Scene goes through render(), which differs
 * between the two runs only in the Paint it is given, so any unequal pixel comes from the way the
 * text was drawn. drawnFrom() binds a Paint to one WrappedText, whose state thus carries over from
 * one render to the next. The tests use that to follow a kept layout through repeated scenes,
 * changed scenes and a change of output device.
 */
#include "drawing/WrappedText.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Paint = std::function<void(QPainter &, const QRectF &, int, const QString &)>;

// The test tables fill the members in this order, and those left out take the defaults here. A
// scene of only a text and a box is therefore wrapped at the top left, in 12 points and without a
// transform.
struct Scene {
    QString text;
    QRectF rect;
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    qreal pointSize = 12;
    QTransform transform;
};

// The scene as a chart draws a free text: scaled or turned, clipped near its box (a little wider:
// text wider than a narrow box shows), and once more moved by a fraction of a pixel (the kept
// layout is drawn at a second place).
QImage render(const Scene &scene, const Paint &paint)
{
    QImage image(260, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The transform has to be set before the clip, because setClipRect() reads its rectangle in
    // the coordinates in force at that moment.
    painter.setTransform(scene.transform);
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(scene.pointSize);
    painter.setFont(font);
    // A box from x = 5 to 65 is clipped at 105, so an overlong word still leaves pixels to
    // compare.
    painter.setClipRect(scene.rect.adjusted(0, 0, 40, 0), Qt::IntersectClip);
    painter.setPen(QColor(0, 0, 0, 40));
    // The box is moved but not resized, and the pen differs from that of the second pass. A layout
    // that had kept its place or its colour would show up in the image.
    paint(painter, scene.rect.translated(1.5, 1.25), scene.flags, scene.text);
    painter.setPen(QColor(20, 40, 160));
    paint(painter, scene.rect, scene.flags, scene.text);
    painter.end();
    return image;
}

// The returned function holds only a reference, so the WrappedText must outlive it.
Paint drawnFrom(WrappedText &kept)
{
    return [&kept](QPainter &painter, const QRectF &rect, int flags, const QString &text) {
        kept.draw(painter, rect, flags, text);
    };
}

// Guards against a comparison that succeeds merely because nothing was painted, for instance when
// the clip hides the text.
bool isBlank(const QImage &image)
{
    QImage empty(image.size(), image.format());
    empty.fill(Qt::transparent);
    return image == empty;
}

const Paint byDrawText = [](QPainter &painter, const QRectF &rect, int flags, const QString &text) {
    painter.drawText(rect, flags, text);
};

TEST(WrappedText, DrawsThePixelsDrawTextDraws)
{
    const QString sentence = u"The family tree grows with every generation that is entered."_s;
    QTransform turned;
    // Qt applies the later call to the points first: the text is turned by 25 degrees about its
    // origin, then moved to (120, 10).
    turned.translate(120, 10).rotate(25);
    // The move is itself scaled, and by unequal factors: the point (10, 10) lands at (0.37 * 23.3,
    // 0.41 * 17.7), about (8.6, 7.3).
    const QTransform scaled = QTransform::fromScale(0.37, 0.41).translate(13.3, 7.7);
    const struct {
        const char *name;
        Scene scene;
    } cases[] = {
        {"one line, left", {u"Generation 7"_s, {10.3, 20.6, 200, 40}}},
        {"centred",
         {u"Generation 7"_s, {10.3, 20.6, 200, 40}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap}},
        {"right",
         {u"Generation 7"_s, {10.3, 20.6, 200, 40}, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap}},
        {"wrapped and centred",
         {sentence, {5, 5, 120, 180}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap}},
        {"wrapped, taller than its box", {sentence, {5, 5, 120, 30}, Qt::AlignHCenter | Qt::TextWordWrap}},
        {"a word wider than the box", {u"Schwarzwaldhochstraße"_s, {5, 5, 60, 100}}},
        {"line breaks, tabs and returns",
         {u"Anna\nBerg\r\nb.\t1872"_s, {5, 5, 200, 150}, Qt::AlignRight | Qt::TextWordWrap}},
        {"vertically centred",
         {sentence, {5, 5, 150, 180}, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap}},
        {"vertically centred, taller than its box",
         {sentence, {5, 5, 100, 40}, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap}},
        {"at the bottom", {sentence, {5, 5, 150, 180}, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap}},
        {"right-to-left script",
         {u"שרה כהן, Tel Aviv"_s, {5, 5, 80, 150}, Qt::AlignHCenter | Qt::TextWordWrap}},
        {"right-to-left script, right-aligned with trailing spaces",
         {u"שרה כהן   "_s, {5, 5, 200, 50}, Qt::AlignRight | Qt::TextWordWrap}},
        {"large font", {u"Generation 12"_s, {0, 0, 250, 190}, Qt::AlignHCenter | Qt::TextWordWrap, 30}},
        {"narrower than a letter", {u"Anna Berg"_s, {5, 5, 8, 190}, Qt::AlignHCenter | Qt::TextWordWrap}},
        {"fractional font size", {sentence, {5, 5, 150, 180}, Qt::AlignHCenter | Qt::TextWordWrap, 13.7}},
        {"turned", {sentence, {0, 0, 150, 120}, Qt::AlignHCenter | Qt::TextWordWrap, 12, turned}},
        {"scaled down", {sentence, {10, 10, 300, 200}, Qt::AlignHCenter | Qt::TextWordWrap, 20, scaled}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that the first render cannot draw on the layout of the
        // case before.
        WrappedText kept;
        const Paint byKeptLayout = drawnFrom(kept);
        const QImage expected = render(c.scene, byDrawText);
        EXPECT_FALSE(isBlank(expected));
        EXPECT_EQ(render(c.scene, byKeptLayout), expected);
        // Drawn again from the layout it keeps.
        EXPECT_EQ(render(c.scene, byKeptLayout), expected);
    }
}

TEST(WrappedText, LaysOutAgainWhenTheTextTheFontOrTheBoxChanges)
{
    // One object serves all the scenes, so each render starts with what the previous scene left
    // behind.
    WrappedText kept;
    const Scene first{
        u"Anna Berg, born 1872 in Bremen"_s, {5, 5, 200, 100}, Qt::AlignHCenter | Qt::TextWordWrap};
    const Paint byKeptLayout = drawnFrom(kept);
    // The order matters. From the third entry to the fourth only the height changes, from 100 to
    // 20, and the closing return to the first scene shows that an earlier text, box and font are
    // taken up again.
    const Scene changes[] = {
        first,
        {u"Karl Weber"_s, first.rect, first.flags},
        {first.text, {5, 5, 90, 100}, first.flags},
        {first.text, {5, 5, 90, 20}, first.flags},
        {first.text, first.rect, Qt::AlignLeft | Qt::TextWordWrap},
        {first.text, first.rect, first.flags, 17},
        first,
    };
    for (const Scene &scene : changes) {
        SCOPED_TRACE(scene.text.toStdString() + " " + std::to_string(scene.rect.width()));
        EXPECT_EQ(render(scene, byKeptLayout), render(scene, byDrawText));
    }
}

// A printer's resolution lays the same font out in other units: the layout of the screen is not
// reused for it.
TEST(WrappedText, LaysOutAgainForADeviceOfAnotherResolution)
{
    WrappedText kept;
    const Scene scene{
        u"Anna Berg, born 1872 in Bremen"_s, {5, 5, 120, 100}, Qt::AlignHCenter | Qt::TextWordWrap};
    const Paint byKeptLayout = drawnFrom(kept);
    (void)render(scene, byKeptLayout);
    // Paints the scene on a PDF writer instead of an image. The font is given in points, so its
    // size in device units depends on the writer's resolution, while the box keeps its 120 units.
    const auto pdf = [&scene](const Paint &paint) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(u"test"_s);
        QPainter painter(&writer);
        painter.setFont(QFont(u"DejaVu Sans"_s, 12));
        paint(painter, scene.rect, scene.flags, scene.text);
        // The document has to be finished here: the return value is computed before the
        // destructors of the painter and the writer run.
        painter.end();
        // The file's date and identifier differ from one writer to the next: compare the pages.
        return bytes.left(bytes.indexOf("/CreationDate"));
    };
    EXPECT_EQ(pdf(byKeptLayout), pdf(byDrawText));
    // Goes back to the image after the PDF, so a layout kept from the writer must not be drawn
    // here either.
    EXPECT_EQ(render(scene, byKeptLayout), render(scene, byDrawText));
}

TEST(WrappedText, LeavesWhatItDoesNotLayOutToDrawText)
{
    // Each entry has its own reason to be special: a single line, justified text, a mnemonic
    // ampersand, a control character within the text, and a text without characters. The
    // comparison looks at the pixels alone, not at the path taken to them.
    const Scene scenes[] = {
        {u"Anna Berg"_s, {5, 5, 200, 40}, Qt::AlignLeft | Qt::TextSingleLine},
        {u"Anna Berg"_s, {5, 5, 200, 40}, Qt::AlignJustify | Qt::TextWordWrap},
        {u"Anna &Berg"_s, {5, 5, 200, 40}, Qt::AlignLeft | Qt::TextWordWrap | Qt::TextShowMnemonic},
        {u"Anna\u009cA."_s, {5, 5, 20, 40}, Qt::AlignLeft | Qt::TextWordWrap},
        {u""_s, {5, 5, 200, 40}},
    };
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(scene.text.toStdString());
        WrappedText kept;
        const Paint byKeptLayout = drawnFrom(kept);
        EXPECT_EQ(render(scene, byKeptLayout), render(scene, byDrawText));
    }
}

} // namespace
