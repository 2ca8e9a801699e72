/*
 * Builds the rich text of a chart box, sizes the box to it and draws it with its theme colours and
 * options button. The generated HTML collects in a buffer, commitContent stores it as a property,
 * and fitting turns the box's text width into its full size. Many boxes are fitted together: while
 * a FittingAhead lives, committed texts are laid out on helper threads, and fitHeights collects
 * those heights, consults a shared cache and lays out the rest. Theme, fonts and options come from
 * the host pane, which may be absent.
 */
#include "charts/views/ChartBox.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PaneOptionSelectors.h"
#include "app/panes/PathPaneContainerController.h"
#include "charts/views/BaseChartFunctionPaneController.h"
#include "charts/views/ChartBoxOptionsWidget.h"
#include "charts/views/ChartBoxPictureTextAttachmentCell.h"
#include "charts/views/ChartLine.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/RichTextDocument.h"
#include "drawing/objects/SeveralThreads.h"
#include "drawing/views/GraphicsView.h"
#include "model/AdditionalName.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/FunctionPaneDescription.h"
#include "model/KekuleNumberGenerator.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/appearance/ColorAdditions.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Events oldest first; events without a date keep their order behind the dated ones.
QList<Event *> sortedEvents(const QList<ManagedObject *> &objects)
{
    QList<Event *> events;
    events.reserve(objects.size());
    // A null entry or an object that is no Event fails the cast and is left out.
    for (ManagedObject *object : objects) {
        if (auto *event = dynamic_cast<Event *>(object))
            events.append(event);
    }
    std::stable_sort(events.begin(), events.end(), [](const Event *a, const Event *b) {
        const QDateTime da = a->dateAsDate();
        const QDateTime db = b->dateAsDate();
        // With one date missing the dated event is the lesser; with both missing neither is, so
        // the sort treats them as equal.
        if (da.isValid() != db.isValid())
            return da.isValid();
        return da.isValid() && da < db;
    });
    return events;
}

// Without an application object the answer is false, so no helpers are started and no laid out
// text is kept for drawing.
bool isOnMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Escaping comes first, since the break tags added afterwards must survive it. The two-character
// line end is replaced before the single ones, or it would give two breaks.
QString escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(u"\r\n"_s, u"<br/>"_s);
    html.replace(u'\r', u"<br/>"_s);
    html.replace(u'\n', u"<br/>"_s);
    return html;
}

QString row(const QString &cells)
{
    return u"<tr>"_s + cells + u"</tr>"_s;
}

// The content goes in as it is, so callers must escape it, as styled does. The column count is
// filled into the opening tag before the content is joined on, so a %1 in a person's text is not
// taken for a placeholder.
QString cell(const QString &content, int columnSpan = 1)
{
    return columnSpan > 1 ? u"<td colspan=\"%1\">"_s.arg(columnSpan) + content + u"</td>"_s
                          : u"<td>"_s + content + u"</td>"_s;
}

} // namespace

ChartBox::ChartBox(BaseChartFunctionPaneController *hostPane) : m_hostPane(hostPane) {}

ChartBox::~ChartBox() = default;

BaseChartFunctionPaneController *ChartBox::hostPane() const
{
    return m_hostPane;
}

void ChartBox::setHostPane(BaseChartFunctionPaneController *pane)
{
    m_hostPane = pane;
}

QStringList ChartBox::archiveClasses() const
{
    QStringList classes = GraphicsFramedTextBox::archiveClasses();
    classes.prepend(u"ChartBox"_s);
    return classes;
}

// The base class goes first, so these values replace any it sets under the same keys. The inset of
// 5 then takes the place of the fallback of 2 that the readers of textRectInset pass.
void ChartBox::addStandardProperties()
{
    GraphicsFramedTextBox::addStandardProperties();
    m_properties.insert(u"textRectInset"_s, 5);
    m_properties.insert(u"markedAsDead"_s, 0);
}

// Fits this one box at once through sizeHeightToFit, which neither reads nor fills the shared
// heights. For many boxes, call generateContentOnly on each and then fitHeights on all of them.
void ChartBox::generateContentAndFitHeight()
{
    generateContentOnly();
    sizeHeightToFit();
}

// The append methods add to m_content, so it is emptied first or the earlier text would be
// repeated. The size is left for a later fitting.
void ChartBox::generateContentOnly()
{
    m_content.clear();
    generateContent();
    commitContent();
}

// The fraction is cut off, so a text 96.4 high counts as 96. When kept is given, the caller takes
// over the laid out document; otherwise it is destroyed on return.
qreal ChartBox::laidOutTextHeight(const QString &html, qreal width, std::unique_ptr<RichTextDocument> *kept)
{
    auto text = std::make_unique<RichTextDocument>();
    const qreal height = std::trunc(text->layOut(html, width).height());
    if (kept)
        *kept = std::move(text);
    return height;
}

// The box's present width is taken as the width of the text alone, and the answer adds the inset
// on both sides: width 200, inset 5 and a text height of 96 give 210 by 106. Once that size is
// set, the width includes the insets, so the text width has to be set again before another
// fitting, or the box grows by 10 more.
QSizeF ChartBox::fittedSize(const RichTextMeasurer *measurer) const
{
    const qreal inset = numberProperty(u"textRectInset"_s, 2);
    const qreal width = std::max<qreal>(size().width(), 0);
    const QString text = richTextProperty(u"attributedString"_s);
    // A text laid out on a helper thread holds that thread's font engines, which go with it: only
    // a text laid out on the main thread is kept for drawing.
    const bool keep = !measurer && isOnMainThread();
    // Both branches have to truncate alike, because fitHeights puts heights from either into the
    // same cache.
    const qreal height = measurer ? std::trunc(measurer->size(text, width).height())
                                  : laidOutTextHeight(text, width, keep ? &m_laidOutText : nullptr);
    if (keep)
        m_laidOutWidth = width;
    return QSizeF(width + 2 * inset, height + 2 * inset);
}

// Drops the kept layout once it no longer matches the box, so that drawContent does not paint an
// old text. An empty key is treated as a change of everything.
void ChartBox::propertyDidChange(const QString &key)
{
    GraphicsFramedTextBox::propertyDidChange(key);
    if (!m_laidOutText)
        return;
    if (key.isEmpty() || key == u"attributedString"_s || key == u"textRectInset"_s) {
        m_laidOutText.reset();
    } else if (key == u"size"_s) {
        // The fitting's own size change keeps the text's width.
        const qreal inset = numberProperty(u"textRectInset"_s, 2);
        // After a fitting at width 200 with inset 5 the size is 210, and 210 - 10 - 200 is 0, so
        // the layout stays. A box then set to 260 gives 50 and loses it. The tolerance absorbs
        // rounding.
        if (std::abs(size().width() - 2 * inset - m_laidOutWidth) > 0.001)
            m_laidOutText.reset();
    }
}

void ChartBox::sizeHeightToFit()
{
    setPropertyValue(u"size"_s, fittedSize());
}

namespace {

// The text heights the fitting measured, by a digest of the text, its width and the default font.
// A chart rebuilds after every change of the document or an option, and most of its boxes come
// back with the same text: laying out their rich text again (most of a rebuild's time) gives the
// same height. Written on the main thread only, and never while a fitting ahead has helpers at
// work: they read it.
class FittedTextHeights {
public:
    static FittedTextHeights &shared()
    {
        static FittedTextHeights heights;
        return heights;
    }
    // The digest covers the text's UTF-16 units at two bytes each, the raw bytes of the width and
    // the font, so the slightest difference in width makes another key. Insets stay out of it,
    // since the stored heights are those of the text alone.
    static QByteArray key(const QString &text, qreal width, const QByteArray &fontKey)
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.constData()), text.size() * 2));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&width), sizeof width));
        hash.addData(fontKey);
        return hash.result();
    }
    std::optional<qreal> height(const QByteArray &key) const
    {
        const auto it = m_heights.constFind(key);
        return it == m_heights.cend() ? std::nullopt : std::optional<qreal>(*it);
    }
    void insert(const QByteArray &key, qreal height)
    {
        // Bounded: several large charts' worth; an overflow starts afresh.
        if (m_heights.size() >= maximumCount)
            m_heights.clear();
        m_heights.insert(key, height);
    }
    void clear() { m_heights.clear(); }

private:
    static constexpr qsizetype maximumCount = 200000;
    QHash<QByteArray, qreal> m_heights;
};

// The default font the texts are laid out in belongs to a height's key: another one lays them out
// anew.
QByteArray defaultFontKey()
{
    return QFont().toString().toUtf8();
}

} // namespace

// Texts to lay out, taken by the helper threads in the order they come; each helper notes the
// heights it found on its own list.
struct ChartBox::FittingAhead::Queue {
    struct Text {
        const ChartBox *box = nullptr; // whose text it was; never read on a helper
        QString html;
        qreal width = 0;
    };
    struct Laid {
        const ChartBox *box = nullptr;
        QString html;
        qreal width = 0;
        QByteArray key;
        qreal height = 0;
    };
    using Found = std::vector<Laid>;

    // Guards texts, idleHelpers and closed. The lists in found need no lock, because each helper
    // writes only its own until it is joined, and fontKey does not change after construction.
    std::mutex lock;
    std::condition_variable waiting;
    std::deque<Text> texts;
    int idleHelpers = 0; // waiting on the condition; only they need waking
    bool closed = false;
    QByteArray fontKey = defaultFontKey();
    std::vector<std::thread> helpers;
    std::vector<Found> found;

    // The queue that commits go to, owned by its FittingAhead and not by this pointer. Null means
    // that nothing is laid out ahead.
    static Queue *&current()
    {
        static Queue *queue = nullptr;
        return queue;
    }

    void add(const ChartBox *box, const QString &html, qreal width)
    {
        bool wake = false;
        {
            const std::lock_guard guard(lock);
            // A text committed after finish is dropped here without notice; fitHeights then
            // measures it itself unless its height is already known.
            if (closed)
                return;
            texts.push_back({box, html, width});
            wake = idleHelpers > 0;
        }
        // A busy helper takes the next text without waiting: waking on every commit costs the main
        // thread a system call per box.
        if (wake)
            waiting.notify_one();
    }

    // Runs on each helper and, from finish, on the closing thread. The layout happens outside the
    // lock, so the others can go on taking texts. A closed queue is still emptied before the loop
    // ends, and the closing thread does not wait, because closed is already set.
    void work(Found &heights)
    {
        const RichTextMeasurer measurer;
        while (true) {
            Text text;
            {
                std::unique_lock guard(lock);
                // The state is checked again after each wake: a condition variable may wake
                // without cause, and another thread may have taken the text meanwhile.
                while (!closed && texts.empty()) {
                    ++idleHelpers;
                    waiting.wait(guard);
                    --idleHelpers;
                }
                if (texts.empty())
                    return;
                text = std::move(texts.front());
                texts.pop_front();
            }
            try {
                // A text measured in an earlier rebuild is not laid out again.
                QByteArray key = FittedTextHeights::key(text.html, text.width, fontKey);
                // The shared heights are read without a lock. This holds because the main thread
                // inserts into them or clears them only after finish has joined the helpers.
                const std::optional<qreal> kept = FittedTextHeights::shared().height(key);
                const qreal height = kept ? *kept : std::trunc(measurer.size(text.html, text.width).height());
                heights.push_back({text.box, text.html, text.width, std::move(key), height});
            } catch (const std::bad_alloc &) {
                // Not found here: the fitting lays this text out itself.
            }
        }
    }

    // Closes the queue, lays out what is left here and on the helpers and joins them; answers the
    // heights found (once; empty afterwards).
    Found finish()
    {
        {
            const std::lock_guard guard(lock);
            if (closed)
                return {};
            closed = true;
        }
        waiting.notify_all();
        Found heights;
        // The closing thread takes its share of the remaining texts instead of idling until the
        // helpers are done.
        work(heights);
        for (std::thread &helper : helpers)
            helper.join();
        helpers.clear();
        // The lists belong to their helpers until the joins above, so they are merged only now.
        for (Found &some : found)
            heights.insert(heights.end(), some.begin(), some.end());
        found.clear();
        return heights;
    }
};

// Does nothing when another FittingAhead is already at work or the caller is not on the main
// thread. Such an object has no queue, and its destructor returns at once.
ChartBox::FittingAhead::FittingAhead()
{
    if (Queue::current() || !isOnMainThread())
        return;
    // The main thread counts as one of the threads: 4 cores give 3 helpers, 16 are capped at 8 and
    // give 7, and a single core gives none.
    const int helperCount = std::clamp(QThread::idealThreadCount(), 1, 8) - 1;
    if (helperCount < 1)
        return;
    m_queue = std::make_unique<Queue>();
    // Each helper has its own list: the lists are not moved while the helpers run.
    m_queue->found.resize(size_t(helperCount));
    for (int i = 0; i < helperCount; ++i) {
        try {
            m_queue->helpers.emplace_back(
                [queue = m_queue.get(), i] { queue->work(queue->found[size_t(i)]); });
        } catch (const std::system_error &) {
            break; // fewer helpers; the texts they would have taken are laid out by the others
        }
    }
    // Without a helper the texts would only pile up until the closing, so the queue is dropped and
    // commits go unqueued.
    if (m_queue->helpers.empty()) {
        m_queue.reset();
        return;
    }
    Queue::current() = m_queue.get();
}

// The queue is withdrawn first, so that no commit finds it any more. The helpers must be joined
// before it goes, since destroying a std::thread that is still joinable ends the program. After a
// fitHeights, finish returns at once; without one, the remaining texts are still laid out and
// their heights dropped.
ChartBox::FittingAhead::~FittingAhead()
{
    if (!m_queue)
        return;
    Queue::current() = nullptr;
    m_queue->finish();
}

// Works in stages: collect what was laid out ahead, make each box's digest, look it up, lay out
// the unknown texts and set the sizes. As with fittedSize, each box must hold its bare text width
// on entry and has its insets included on return. Where onSeveralThreads answers false, the loop
// runs on this thread.
void ChartBox::fitHeights(const std::vector<ChartBox *> &boxes)
{
    FittedTextHeights &known = FittedTextHeights::shared();
    // The texts laid out ahead, by their box: a box whose text and width are still those laid out
    // takes the digest made there.
    FittingAhead::Queue::Found ahead;
    if (FittingAhead::Queue *queue = isOnMainThread() ? FittingAhead::Queue::current() : nullptr)
        ahead = queue->finish();
    std::unordered_map<const ChartBox *, const FittingAhead::Queue::Laid *> laidAhead;
    // The map points into ahead, which must stay unchanged from here on. A box committed twice can
    // have two entries, and the one kept need not be its latest text; digest therefore compares
    // text and width before taking a key over. The box pointer serves only as a key.
    for (const FittingAhead::Queue::Laid &laid : ahead) {
        known.insert(laid.key, laid.height);
        laidAhead[laid.box] = &laid;
    }
    const QByteArray fontKey = defaultFontKey();
    std::vector<QByteArray> keys(boxes.size());
    std::vector<QSizeF> sizes(boxes.size());
    std::vector<char> measured(boxes.size(), 0);
    // Each range writes only its own places in keys and just reads everything else, so ranges can
    // run side by side without a lock.
    const auto digest = [&boxes, &keys, &fontKey, &laidAhead](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const ChartBox &box = *boxes[i];
            const QString text = box.richTextProperty(u"attributedString"_s);
            const qreal width = std::max<qreal>(box.size().width(), 0);
            const auto laid = laidAhead.find(&box);
            keys[i] = laid != laidAhead.cend() && laid->second->width == width && laid->second->html == text
                          ? laid->second->key
                          : FittedTextHeights::key(text, width, fontKey);
        }
    };
    if (!onSeveralThreads(boxes.size(), digest, 256))
        digest(0, boxes.size());
    std::vector<size_t> unknown;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (const std::optional<qreal> height = known.height(keys[i])) {
            const qreal inset = boxes[i]->numberProperty(u"textRectInset"_s, 2);
            const qreal width = std::max<qreal>(boxes[i]->size().width(), 0);
            // The cached height has no insets: width 180, inset 5 and height 96 give 190 by 106,
            // as fittedSize would. No layout is made here for such a box, so unless it still has
            // one, drawContent leaves its text to the base class.
            sizes[i] = QSizeF(width + 2 * inset, *height + 2 * inset);
        } else {
            unknown.push_back(i);
        }
    }
    const auto fit = [&boxes, &sizes, &unknown](size_t begin, size_t end) {
        // Only a text laid out on the main thread is kept for drawing; others are measured only.
        std::optional<RichTextMeasurer> measurer;
        if (!isOnMainThread())
            measurer.emplace();
        for (size_t j = begin; j < end; ++j)
            sizes[unknown[j]] = boxes[unknown[j]]->fittedSize(measurer ? &*measurer : nullptr);
    };
    if (!onSeveralThreads(unknown.size(), fit, 64))
        fit(0, unknown.size());
    // The insets come off again, so 106 is stored as 96 and also serves a box with the same text
    // but another inset. The inserting waits until the measuring is over, because the cache has no
    // lock.
    for (const size_t i : unknown) {
        const qreal inset = boxes[i]->numberProperty(u"textRectInset"_s, 2);
        known.insert(keys[i], sizes[i].height() - 2 * inset);
    }
    // Sizes are set last, since the steps above read the box's width as the text's width and this
    // adds the insets to it.
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setPropertyValue(u"size"_s, sizes[i]);
}

void ChartBox::forgetFittedHeights()
{
    // The helpers of a fitting ahead read the heights: they stop first, their heights dropped.
    if (FittingAhead::Queue *queue = isOnMainThread() ? FittingAhead::Queue::current() : nullptr)
        queue->finish();
    FittedTextHeights::shared().clear();
    ChartBoxPictureTextAttachmentCell::forgetEncodedPictures();
    RichTextDocument::forgetDecodedPictures();
}

QString ChartBox::eventTypeName(const Event &event) const
{
    return m_hostPane ? m_hostPane->localizedEventTypeString(event) : event.localizedEventTypeString();
}

// The text is read back from the property, so that the helpers get the same string that fitHeights
// compares later. The width is the one at this moment: if it changes after the commit, the work
// done ahead does not count for this box, so set the width before the content.
void ChartBox::commitContent()
{
    setPropertyValue(u"attributedString"_s, AttributedString::value(m_content));
    if (FittingAhead::Queue *ahead = isOnMainThread() ? FittingAhead::Queue::current() : nullptr)
        ahead->add(this, richTextProperty(u"attributedString"_s), std::max<qreal>(size().width(), 0));
}

// The answer is -1 without a pane or a stored theme, and the colouring methods then leave the box
// as it is.
int ChartBox::theme() const
{
    if (!m_hostPane)
        return -1;
    const QVariant value = m_hostPane->valueForKey(u"theme"_s);
    return value.isValid() ? value.toInt() : -1;
}

bool ChartBox::paneOption(const QString &key) const
{
    return m_hostPane && m_hostPane->valueForKey(key).toInt() != 0;
}

// No value means that there is no selector and events go unfiltered; an empty list means that none
// is enabled, which hides them all.
std::optional<QStringList> ChartBox::enabledEventKeys() const
{
    if (!m_hostPane || !m_hostPane->eventSelectorView())
        return std::nullopt;
    return m_hostPane->eventSelectorView()->enabledEventsIdentifiers();
}

// Escapes plain text and wraps it in a span of the style's font. Without a pane the font is
// derived here from the base font: at 12 pt, LargerBold gives 14.4 pt and Headline 18 pt, both
// bold.
QString ChartBox::styled(const QString &text, Style style) const
{
    if (!m_hostPane) {
        QFont font = BaseOptionsAndFontsFunctionPaneController::baseFont();
        font.setBold(style == Style::Bold || style == Style::LargerBold || style == Style::Headline);
        font.setItalic(style == Style::Italic);
        if (style == Style::LargerBold)
            font.setPointSizeF(font.pointSizeF() * 1.2);
        else if (style == Style::Headline)
            font.setPointSizeF(font.pointSizeF() * 1.5);
        return styledInFont(text, font);
    }
    // The pane's cached attributes: the base font is read once per rebuild, not per text.
    const QString key = BaseOptionsAndFontsFunctionPaneController::fontAttributeName();
    QVariantMap attributes;
    switch (style) {
    case Style::LargerBold:
        attributes = m_hostPane->largerBoldFontAttributes();
        break;
    case Style::Bold:
        attributes = m_hostPane->boldFontAttributes();
        break;
    case Style::Italic:
        attributes = m_hostPane->italicFontAttributes();
        break;
    case Style::Normal:
        attributes = m_hostPane->normalFontAttributes();
        break;
    case Style::Headline:
        attributes = m_hostPane->headlineFontAttributes();
        break;
    }
    const QString html = escaped(text);
    QString span = m_hostPane->spanOpeningForStyle(int(style), attributes.value(key).value<QFont>());
    // The 7 is the length of the closing tag, so the two appends need no further allocation.
    span.reserve(span.size() + html.size() + 7);
    span += html;
    span += u"</span>"_s;
    return span;
}

// The family stands in single quotes inside a double-quoted attribute, so quotes and semicolons
// are removed lest they end it early. QString::number writes a decimal point in every locale: 12
// pt bold gives font-size:12.0pt; font-weight:bold;
QString ChartBox::spanOpening(const QFont &font)
{
    QString family = font.family();
    family.remove(u'\'').remove(u'"').remove(u';');
    // Built by appending: a chart makes tens of thousands of these.
    QString tag;
    tag.reserve(family.size() + 80);
    tag += u"<span style=\"font-family:'"_s;
    tag += family;
    tag += u"'; font-size:"_s;
    tag += QString::number(font.pointSizeF(), 'f', 1);
    tag += u"pt;"_s;
    if (font.bold())
        tag += u" font-weight:bold;"_s;
    if (font.italic())
        tag += u" font-style:italic;"_s;
    tag += u"\">"_s;
    return tag;
}

QString ChartBox::styledInFont(const QString &text, const QFont &font)
{
    return spanOpening(font) + escaped(text) + u"</span>"_s;
}

// Builds a table of three columns: the picture on the left beside all event rows, and two columns
// for the events. Names and notes span all three. A null person gives an empty text, and a null
// family just leaves the family events out.
QString ChartBox::contentForPerson(const Person *person, const Family *familyEvents) const
{
    if (!person)
        return {};
    const std::optional<QStringList> enabled = enabledEventKeys();
    const bool showNotes = paneOption(u"showNotes"_s);

    QString html = u"<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">"_s;
    html += row(cell(styled(person->fullNameWithKekule(), Style::LargerBold), 3));
    const QList<AdditionalName *> names = person->additionalNames();
    if (!names.isEmpty()) {
        QString text;
        for (const AdditionalName *name : names)
            text += name->fullAdditionalNameWithType() + u"\r"_s;
        html += row(cell(styled(text, Style::Italic), 3));
    }

    // The rows right of the picture: columns 1 and 2.
    QStringList rows;
    QList<Event *> personEvents = sortedEvents(person->events());
    QList<Event *> familyEventList = familyEvents ? sortedEvents(familyEvents->events()) : QList<Event *>();
    if (enabled) {
        const auto shown = [&enabled](const QString &key) { return enabled->contains(key); };
        personEvents.removeIf(
            [&](const Event *event) { return !shown(PersonEvent::eventKeyForType(event->type())); });
        familyEventList.removeIf(
            [&](const Event *event) { return !shown(FamilyEvent::eventKeyForType(event->type())); });
    }
    const QString genericKey = u"_PersonEvent_GenericEvent"_s;
    for (const Event *event : personEvents) {
        const QString description = event->userDescription();
        // A generic event goes by its own description instead of a type name, and its third row
        // stays blank so that the text does not appear twice. Without a description it falls back
        // to the type name.
        const bool generic =
            PersonEvent::eventKeyForType(event->type()) == genericKey && !description.isEmpty();
        rows << cell(styled(event->date(), Style::Bold)) +
                    cell(styled(generic ? description : eventTypeName(*event), Style::Normal));
        rows << cell(styled(event->locationString().value_or(QString()), Style::Normal), 2);
        rows << cell(generic ? QString() : styled(description, Style::Italic), 2);
    }
    // A blank row sets the family events apart, and each of them takes two rows against three for
    // a person's event. Two person events and one family event give 2 * 3 + 1 + 2 = 9 rows.
    if (!familyEventList.isEmpty()) {
        rows << cell(QString(), 2);
        for (const Event *event : familyEventList) {
            rows << cell(styled(event->date(), Style::Bold)) +
                        cell(styled(eventTypeName(*event), Style::Normal));
            rows << cell(styled(event->locationString().value_or(QString()), Style::Normal), 2);
        }
    }
    const QString picture = ChartBoxPictureTextAttachmentCell::htmlForPerson(*person);
    // The picture cell is written once, in the first event row, and its rowspan has to equal the
    // number of rows, or later rows would slide into its column. Without events it spans one row
    // beside an empty cell.
    const QString pictureCell =
        u"<td width=\"40\" rowspan=\"%1\">"_s.arg(std::max<qsizetype>(1, rows.size())) + picture + u"</td>"_s;
    if (rows.isEmpty()) {
        html += row(pictureCell + cell(QString(), 2));
    } else {
        html += row(pictureCell + rows.front());
        for (qsizetype i = 1; i < rows.size(); ++i)
            html += row(rows.at(i));
    }

    if (showNotes) {
        QStringList texts;
        for (const Note *note : person->notes()) {
            if (!note->text().isEmpty())
                texts << note->text();
        }
        // The carriage return between two notes becomes a line break in escaped.
        const QString notes = texts.join(u"\r"_s);
        if (!notes.isEmpty())
            html += row(cell(styled(notes, Style::Italic), 3));
    }
    html += u"</table>"_s;
    return html;
}

void ChartBox::appendContentForPerson(const Person *person, const Family *familyEvents)
{
    m_content += contentForPerson(person, familyEvents);
}

// Appends a smaller table with one row per event, holding its date and type. Nothing is appended
// for a null person.
void ChartBox::appendEventContentForPerson(const Person *person)
{
    if (!person)
        return;
    const std::optional<QStringList> enabled = enabledEventKeys();
    QString html = u"<table cellspacing=\"0\" cellpadding=\"1\">"_s;
    for (const Event *event : sortedEvents(person->events())) {
        if (enabled && !enabled->contains(PersonEvent::eventKeyForType(event->type())))
            continue;
        html += row(cell(styled(event->date(), Style::Normal)) +
                    cell(styled(eventTypeName(*event), Style::Normal)));
    }
    m_content += html + u"</table>"_s;
}

// Each theme sets only some of the properties: 0 leaves borderColor, showReflection and shadow as
// they were, and 1 leaves shadow. Any other number changes nothing.
void ChartBox::setThemeBorder(int theme)
{
    switch (theme) {
    case 0:
        setPropertyValue(u"borderWidth"_s, 0.0);
        setPropertyValue(u"roundEdges"_s, 5.0);
        setPropertyValue(u"blendColor"_s, QColor(Qt::black));
        break;
    case 1:
        setPropertyValue(u"borderColor"_s, QColor(Qt::black));
        setPropertyValue(u"borderWidth"_s, 1.0);
        setPropertyValue(u"roundEdges"_s, 5.0);
        setPropertyValue(u"showReflection"_s, false);
        setPropertyValue(u"blendColor"_s, QColor(Qt::black));
        break;
    case 2:
        setPropertyValue(u"borderColor"_s, QColor(Qt::black));
        setPropertyValue(u"borderWidth"_s, 1.0);
        setPropertyValue(u"roundEdges"_s, 3.0);
        setPropertyValue(u"showReflection"_s, false);
        setPropertyValue(u"shadow"_s, false);
        setPropertyValue(u"blendColor"_s, QVariant());
        break;
    default:
        break;
    }
}

// In theme 0 a type other than the three listed keeps its fill. Theme 1 tells only Woman apart, in
// grey, and theme 2 makes no difference between types.
void ChartBox::setBorderAndColorForTypeAccordingToTheme(int type)
{
    const int current = theme();
    if (current < 0)
        return;
    setThemeBorder(current);
    if (current == 0) {
        if (type == Man)
            setPropertyValue(u"fillColor"_s, ColorAdditions::transparentManColor());
        else if (type == Woman)
            setPropertyValue(u"fillColor"_s, ColorAdditions::transparentWomanColor());
        else if (type == Child)
            setPropertyValue(u"fillColor"_s, ColorAdditions::transparentChildColor());
    } else if (current == 1) {
        setPropertyValue(u"fillColor"_s, type == Woman ? QColor(204, 204, 204) : QColor(Qt::white));
    } else if (current == 2) {
        setPropertyValue(u"fillColor"_s, QColor(Qt::white));
    }
}

// A theme above 2 keeps its border but still gets a white fill here, whereas the colouring by type
// leaves the fill alone.
void ChartBox::setBorderAndColorForLevelAccordingToTheme(int level)
{
    const int current = theme();
    if (current < 0)
        return;
    setThemeBorder(current);
    if (current == 0)
        setPropertyValue(u"fillColor"_s, ColorAdditions::transparentColorForHierarchicalLevel(level));
    else if (current == 1)
        setPropertyValue(u"fillColor"_s,
                         ColorAdditions::transparentGrayscaleColorForHierarchicalLevel(level));
    else
        setPropertyValue(u"fillColor"_s, QColor(Qt::white));
}

// shared_from_this throws unless the box is already held by a shared_ptr. Without a layer the line
// is still created, tied to both boxes and returned, but not added to a drawing.
std::shared_ptr<ChartLine> ChartBox::connectWithBox(const std::shared_ptr<ChartBox> &box, bool toBack)
{
    Drawplane *layer = hostDrawplane();
    auto line = GraphicsBaseObject::create<ChartLine>(layer, m_hostPane.data());
    line->setPropertiesAccordingToTheme();
    if (layer)
        layer->addGraphicsObject(line);
    line->setOriginObject(shared_from_this());
    line->setDestionationObject(box);
    if (layer && toBack)
        layer->sendToBack(line);
    return line;
}

// The options widget closes even when no pane can be opened. The new pane works in the same object
// context as this one and receives the object under the key in its local attributes.
void ChartBox::openPaneWithObject(const QString &paneName, const QString &key, ManagedObject *object)
{
    if (m_widget)
        m_widget->close();
    BaseChartFunctionPaneController *pane = m_hostPane;
    if (!pane || !object || object->isDeleted() || !pane->pathPaneContainerController())
        return;
    auto description =
        FunctionPaneDescription::create(paneName, pane->functionPaneDescription()->managedObjectContext());
    description->localFunctionPaneAttributes().insert(key, KeyValueCoding::toVariant(object));
    pane->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

// The family takes precedence when both are given, and a deleted object counts as not given. The
// undo group is closed before the result is looked at, so a reported failure does not leave it
// open. With a host pane the rebuild is asked for in any case, even if nothing was numbered.
void ChartBox::generateKekuleForFamilyOrPerson(Family *family, Person *person)
{
    if (m_widget)
        m_widget->close();
    BaseChartFunctionPaneController *pane = m_hostPane;
    if (!pane)
        return;
    ObjectContext *context = pane->functionPaneDescription()->managedObjectContext();
    if (family && family->isDeleted())
        family = nullptr;
    if (person && person->isDeleted())
        person = nullptr;
    if (context && (family || person)) {
        UndoManager *undo = context->undoManager();
        if (undo)
            undo->beginUndoGrouping();
        KekuleNumberGenerator generator(*context);
        const Result<void> numbered = family ? generator.generateKekuleNumberForFamily(family)
                                             : generator.generateKekuleNumberForPerson(person);
        if (undo)
            undo->endUndoGrouping();
        if (!numbered)
            qWarning().noquote() << "Ancestors not numbered:" << numbered.error();
    }
    pane->setNeedsRebuild();
}

// The pane's name also becomes the button's object name. A pane the registry does not know still
// gets its button, but disabled.
void ChartBox::addPaneCommand(ChartBoxOptionsWidget &widget, const char *title, const char *icon,
                              const QString &pane, std::function<void()> action)
{
    QPushButton *button =
        widget.addButtonWithTitle(localizedString(QString::fromLatin1(title)),
                                  Images::imageNamed(QString::fromLatin1(icon)), std::move(action));
    button->setObjectName(pane);
    button->setEnabled(FunctionPaneRegistry::classNamed(pane) != nullptr);
}

// The root of the determinant is the scale averaged over both directions, and the absolute value
// admits mirrored views. At a scale of 1/13 a line of text is one pixel high; a 10 % zoom gives
// 1.3 pixels, so its text is still drawn.
bool ChartBox::drawsVisibleText(const QPainter &painter)
{
    // A line of the charts' text is about 13 units high; the views' smallest zoom is 10 %.
    constexpr qreal smallestScale = 1.0 / 13;
    const QTransform transform = painter.combinedTransform();
    return std::sqrt(std::abs(transform.determinant())) >= smallestScale;
}

// Used by both the drawing and the click test, so that the two agree. In a box of 200 by 100 the
// button starts at (182, 82) and ends 2 units from the right and bottom edges.
QRectF ChartBox::rectForOptionsButton() const
{
    const QSizeF s = size();
    return QRectF(s.width() - 18, s.height() - 18, 16, 16);
}

// The point is in the box's own coordinates. The widget is filled when it is created and merely
// shown again as long as it exists.
bool ChartBox::objectHasBeenClickedAtPoint(const QPointF &point)
{
    if (!canShowChartBoxOptions() || !m_hostPane || !rectForOptionsButton().contains(point))
        return false;
    if (!m_widget) {
        m_widget = new ChartBoxOptionsWidget(this, m_hostPane.data());
        generateWidget(*m_widget);
    }
    m_widget->showAtCursorPosition();
    return true;
}

void ChartBox::drawContent(QPainter &painter)
{
    const QSizeF s = size();
    const double w = s.width();
    const double h = s.height();
    // The arms keep 40 units from each side, 10 from the top and 15 from the bottom, so smaller
    // boxes would shrink them to a stub or turn them over: at a width of 100 only 20 units remain.
    // Drawn first, the cross lies under the text.
    if (numberProperty(u"markedAsDead"_s) != 0 && w > 100 && h > 30) {
        const QColor fill = colorProperty(u"fillColor"_s);
        const QColor cross = ColorAdditions::blendedColorWithFraction(
            fill.isValid() ? fill : QColor(Qt::white), 0.3, QColor(Qt::white));
        QPainterPath path;
        path.moveTo(40, 10);
        path.lineTo(w - 40, h - 15);
        path.moveTo(w - 40, 10);
        path.lineTo(40, h - 15);
        painter.save();
        // The soft shadow under the cross: a few widening strokes, offset (3, 3) downwards.
        for (int step = 3; step >= 1; --step) {
            // Strokes 13, 11 and 9 wide, each with an alpha of 31, lie over one another, so the
            // shadow is darkest in the middle and fades outwards.
            QPen shadow(QColor(0, 0, 0, int(0.5 * 255 / 4)), 7 + 2 * step, Qt::SolidLine, Qt::RoundCap);
            painter.strokePath(path.translated(3, 3), shadow);
        }
        painter.strokePath(path, QPen(cross, 7, Qt::SolidLine, Qt::RoundCap));
        painter.restore();
    }
    if (!drawsVisibleText(painter)) {
        // No text to see at this scale.
    } else if (m_laidOutText) {
        const qreal inset = numberProperty(u"textRectInset"_s, 2);
        const QRectF area(0, 0, std::max<qreal>(w - 2 * inset, 0), std::max<qreal>(h - 2 * inset, 0));
        const QSizeF used = m_laidOutText->documentLayout()->documentSize();
        // Fitting cut off the height's fraction, so half a unit of overhang is let pass: a text of
        // 96.4 in an area of 96 is drawn without clipping, one of 96.8 is clipped.
        const bool fits = used.width() <= area.width() + 0.5 && used.height() <= area.height() + 0.5;
        painter.save();
        // The clip is set before the painter moves to the text's origin, hence the shifted area.
        // Intersecting keeps a clip that the painter already has.
        if (!fits)
            painter.setClipRect(area.translated(inset, inset), Qt::IntersectClip);
        painter.translate(inset, inset);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = area;
        // Text without a colour of its own takes the palette's text colour; black keeps it
        // independent of the application's palette.
        context.palette.setColor(QPalette::Text, Qt::black);
        m_laidOutText->documentLayout()->draw(&painter, context);
        painter.restore();
    } else {
        GraphicsFramedTextBox::drawContent(painter);
    }
    // The screen check keeps the button out of drawing that does not go to the screen. It depends
    // on the pane and the view but not on the text scale above.
    if (m_hostPane && canShowChartBoxOptions() && currentViewForDrawing() &&
        GraphicsView::isDrawingToScreen(painter)) {
        // Loaded at the first drawing and shared by all boxes; its 32 by 32 pixels fill 16 units,
        // which keeps it sharp on dense screens.
        static const QImage image = Images::imageNamed(u"ChartBoxOptions.png"_s, QSize(32, 32));
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rectForOptionsButton(), image);
        painter.restore();
    }
}
