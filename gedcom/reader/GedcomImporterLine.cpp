#include "gedcom/reader/GedcomImporterLine.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

constexpr char16_t blank = u' ';
constexpr qsizetype maximumTagLength = 4;
// A hostile line of many megabytes must not flood the log.
constexpr qsizetype maximumLoggedLineLength = 200;

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The leading decimal integer of the token, an optional sign first; 0 when no digit follows.
// Saturates at the 32-bit range, so no level number overflows.
int saturatedLevel(QStringView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
        negative = token[i] == u'-';
        ++i;
    }
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < token.size(); ++i) {
        const char16_t c = token[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = std::min(limit, value * 10 + (c - u'0'));
    }
    if (negative)
        return int(std::max(-value, qint64(std::numeric_limits<int>::min())));
    return int(std::min(value, qint64(std::numeric_limits<int>::max())));
}

bool isContinuationTag(const QString &tag)
{
    return tag.size() == 4 && (tag == u"CONC" || tag == u"CONT");
}

// Fixed-size blocks carved from large chunks, handed out from a free list. All chunks go back to the
// system when the last line is freed, so the pool does not hold the peak of one import for ever.
class LinePool {
public:
    void *allocate(std::size_t size)
    {
        if (size != sizeof(GedcomImporterLine))
            return ::operator new(size);
        const std::lock_guard lock(m_mutex);
        if (!m_free) {
            if (m_nextInChunk == blocksPerChunk) {
                m_chunks.push_back(std::make_unique_for_overwrite<Block[]>(blocksPerChunk));
                m_nextInChunk = 0;
            }
            ++m_live;
            return &m_chunks.back()[m_nextInChunk++];
        }
        Block *block = m_free;
        m_free = block->next;
        ++m_live;
        return block;
    }

    void release(void *pointer, std::size_t size)
    {
        if (size != sizeof(GedcomImporterLine)) {
            ::operator delete(pointer);
            return;
        }
        const std::lock_guard lock(m_mutex);
        if (--m_live == 0) {
            m_chunks.clear();
            m_free = nullptr;
            m_nextInChunk = blocksPerChunk;
            return;
        }
        auto *block = static_cast<Block *>(pointer);
        block->next = m_free;
        m_free = block;
    }

private:
    union Block {
        Block *next;
        alignas(GedcomImporterLine) std::byte storage[sizeof(GedcomImporterLine)];
    };
    static constexpr std::size_t blocksPerChunk = 8192;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Block[]>> m_chunks;
    std::size_t m_nextInChunk = blocksPerChunk;
    std::size_t m_live = 0;
    Block *m_free = nullptr;
};

LinePool &linePool()
{
    static LinePool pool;
    return pool;
}

} // namespace

void *GedcomImporterLine::operator new(std::size_t size)
{
    return linePool().allocate(size);
}

void GedcomImporterLine::operator delete(void *pointer, std::size_t size)
{
    linePool().release(pointer, size);
}

QString GedcomTagInterner::intern(QStringView tag)
{
    return internedRef(tag);
}

const QString &GedcomTagInterner::internedRef(QStringView tag)
{
    if (tag.size() > maximumTagLength) {
        m_scratch = tag.toString();
        return m_scratch;
    }
    quint64 key = 0;
    for (const QChar c : tag)
        key = (key << 16) | c.unicode();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.used) {
            slot.used = true;
            slot.key = key;
            slot.tag = tag.toString();
            if (++m_count * 2 > qsizetype(m_slots.size())) {
                grow();
                return internedRef(tag);
            }
            return slot.tag;
        }
        if (slot.key == key) {
            // Embedded NUL characters can make two tags pack alike; such a tag is simply not shared.
            if (slot.tag == tag)
                return slot.tag;
            m_scratch = tag.toString();
            return m_scratch;
        }
    }
}

void GedcomTagInterner::grow()
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(m_slots.size() * 2));
    const size_t mask = m_slots.size() - 1;
    for (Slot &slot : old) {
        if (!slot.used)
            continue;
        size_t i = size_t((slot.key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
}

GedcomImporterLine::GedcomImporterLine(QStringView line, GedcomTagInterner *tags)
{
    if (!line.isEmpty())
        parseLineInformations(line, tags);
}

GedcomImporterLine::~GedcomImporterLine()
{
    if (m_sublines.empty())
        return;
    // Children are detached before their parent dies, so no destructor below this one recurses.
    Sublines pending = std::move(m_sublines);
    while (!pending.empty()) {
        std::unique_ptr<GedcomImporterLine> line = std::move(pending.back());
        pending.pop_back();
        for (auto &child : line->m_sublines)
            pending.push_back(std::move(child));
        line->m_sublines.clear();
    }
}

void GedcomImporterLine::parseLineInformations(QStringView line, GedcomTagInterner *tags)
{
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && line[i] == blank)
        ++i;
    const qsizetype levelStart = i;
    while (i < size && line[i] != blank)
        ++i;
    if (i >= size)
        return; // a number alone, blanks alone or nothing: no level
    QStringView levelToken = line.sliced(levelStart, i - levelStart);
    while (!levelToken.isEmpty() && isControl(levelToken.front().unicode()))
        levelToken = levelToken.sliced(1);
    while (!levelToken.isEmpty() && isControl(levelToken.back().unicode()))
        levelToken.chop(1);
    m_level = saturatedLevel(levelToken);

    while (i < size && line[i] == blank)
        ++i;
    if (i >= size)
        return;
    const qsizetype tagStart = i;
    while (i < size && line[i] != blank)
        ++i;
    const QStringView tag = line.sliced(tagStart, i - tagStart);
    if (tag.front() == u'@')
        m_tag = tag.toString();
    else if (tags)
        m_tag = tags->internedRef(tag.first(std::min(tag.size(), maximumTagLength)));
    else
        m_tag = tag.first(std::min(tag.size(), maximumTagLength)).toString();

    while (i < size && line[i] == blank)
        ++i;
    if (i >= size)
        return;
    qsizetype end = size;
    if (!isContinuationTag(m_tag)) {
        while (end > i && line[end - 1] == blank)
            --end;
    }
    const QStringView content = line.sliced(i, end - i);
    // A literal "@" in a value is written doubled so that no text reads as a pointer.
    m_content = content.toString();
    if (content.contains(u'@') && content.indexOf(u"@@") >= 0)
        m_content.replace(QStringLiteral("@@"), QStringLiteral("@"));
}

GedcomImporterLine *GedcomImporterLine::addSubline(std::unique_ptr<GedcomImporterLine> line)
{
    m_sublines.push_back(std::move(line));
    return m_sublines.back().get();
}

std::unique_ptr<GedcomImporterLine> GedcomImporterLine::removeSubline(const GedcomImporterLine *line)
{
    auto it = std::find_if(m_sublines.begin(), m_sublines.end(),
                           [line](const auto &subline) { return subline.get() == line; });
    if (it == m_sublines.end())
        return nullptr;
    std::unique_ptr<GedcomImporterLine> removed = std::move(*it);
    m_sublines.erase(it);
    return removed;
}

std::unique_ptr<GedcomImporterLine> GedcomImporterLine::buildTree(QStringView text, GedcomTagInterner &tags,
                                                                  const TreeProgress &progress)
{
    auto root = std::make_unique<GedcomImporterLine>();
    // First every line that fits is parsed and its superline found, then each line's sublines are
    // stored in a list of the exact size: growing the lists one line at a time would cost more
    // than all the parsing.
    // Owned through attached until they are handed to their superlines (set in each line at once);
    // the counts are 32-bit: these lists live at the import's peak of memory.
    std::vector<GedcomImporterLine *> attached;
    std::vector<quint32> sublineCounts;
    qsizetype rootSublineCount = 0;
    struct Release {
        std::vector<GedcomImporterLine *> &lines;
        ~Release()
        {
            for (GedcomImporterLine *line : lines)
                delete line;
        }
    } release{attached};

    // The path from the last attached line up to the root, as indexes into attached. Every line in
    // the tree is one level deeper than its superline, so the path holds the levels -1, 0, 1, … in
    // order and the line that receives a line of level k is path[k]: no walk, whatever the depth.
    std::vector<qsizetype> path{-1};
    // About one line per 24 characters in files of any origin; a guess only, the lists still grow.
    const size_t expectedLines = size_t(text.size() / 24) + 16;
    attached.reserve(expectedLines);
    sublineCounts.reserve(expectedLines);

    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    qsizetype lineIndex = 0;
    qsizetype start = 0;
    while (start <= size) {
        qsizetype end = start;
        // One comparison per character for all but the controls.
        while (end < size && (data[end] > u'\r' || (data[end] != u'\r' && data[end] != u'\n')))
            ++end;
        if (end == size && start == size && start > 0)
            break; // the empty part after a final line end
        const QStringView raw(data + start, end - start);
        if (progress && (lineIndex % 10000 == 0))
            progress(lineIndex);

        auto line = std::make_unique<GedcomImporterLine>(raw, &tags);
        const int level = line->level();
        if (level >= 0) {
            if (qsizetype(level) < qsizetype(path.size())) {
                const qsizetype superline = path[size_t(level)];
                if (superline < 0)
                    ++rootSublineCount;
                else
                    ++sublineCounts[size_t(superline)];
                line->m_superline = superline < 0 ? root.get() : attached[size_t(superline)];
                path.resize(size_t(level) + 1);
                path.push_back(qsizetype(attached.size()));
                attached.push_back(line.release());
                sublineCounts.push_back(0);
            } else {
                qWarning("Error with Tag Level %d with Line '%s'", level,
                         qUtf8Printable(raw.first(std::min(raw.size(), maximumLoggedLineLength)).toString()));
            }
        }

        if (end < size && data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
            ++end;
        start = end + 1;
        ++lineIndex;
    }
    if (progress && lineIndex > 0 && (lineIndex - 1) % 10000 != 0)
        progress(lineIndex - 1);

    root->m_sublines.reserve(size_t(rootSublineCount));
    for (size_t i = 0; i < attached.size(); ++i) {
        if (sublineCounts[i] > 0)
            attached[i]->m_sublines.reserve(size_t(sublineCounts[i]));
    }
    // In file order, so every list keeps the order of its lines.
    for (GedcomImporterLine *&line : attached) {
        auto *superline = const_cast<GedcomImporterLine *>(line->m_superline);
        superline->m_sublines.push_back(std::unique_ptr<GedcomImporterLine>(std::exchange(line, nullptr)));
    }
    return root;
}
