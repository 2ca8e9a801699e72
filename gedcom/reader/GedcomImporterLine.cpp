#include "gedcom/reader/GedcomImporterLine.h"

#include "gedcom/GedcomFormat.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

namespace {

constexpr char16_t blank = u' ';
using GedcomFormat::maximumTagLength;
// A hostile line of many megabytes must not flood the log.
constexpr qsizetype maximumLoggedLineLength = 200;

const QString nullText;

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

// The level of a level token, control characters around it ignored.
int levelOfOddToken(QStringView token)
{
    while (!token.isEmpty() && isControl(token.front().unicode()))
        token = token.sliced(1);
    while (!token.isEmpty() && isControl(token.back().unicode()))
        token.chop(1);
    return saturatedLevel(token);
}

// A single digit, as nearly every line has it, without the general path.
Q_ALWAYS_INLINE int levelOfToken(QStringView token)
{
    if (token.size() == 1 && token[0] >= u'0' && token[0] <= u'9')
        return token[0].unicode() - u'0';
    return levelOfOddToken(token);
}

// CONC and CONT keep their trailing blanks; the tag is compared after the cut to four characters.
bool isContinuationTag(QStringView tag)
{
    if (tag.size() < 4 || tag[0] != u'C' || tag[1] != u'O' || tag[2] != u'N')
        return false;
    return tag[3] == u'C' || tag[3] == u'T';
}

// Where the parts of one line lie; an empty range is a missing part.
struct LineFields {
    int level = -1;
    qsizetype tagStart = 0;
    qsizetype tagEnd = 0;
    qsizetype contentStart = 0;
    qsizetype contentEnd = 0;
};

// The level token first, blanks between the parts. False when the line has no level: a number
// alone, blanks alone or nothing.
Q_ALWAYS_INLINE bool splitLevel(const char16_t *line, qsizetype size, qsizetype &i, int &level)
{
    i = 0;
    while (i < size && line[i] == blank)
        ++i;
    const qsizetype levelStart = i;
    while (i < size && line[i] != blank)
        ++i;
    if (i >= size)
        return false;
    level = levelOfToken(QStringView(line + levelStart, i - levelStart));
    return true;
}

// Tag and content after the level token that ends at i.
Q_ALWAYS_INLINE void splitTagAndContent(const char16_t *line, qsizetype size, qsizetype i, LineFields &fields)
{
    while (i < size && line[i] == blank)
        ++i;
    if (i >= size)
        return;
    fields.tagStart = i;
    while (i < size && line[i] != blank)
        ++i;
    fields.tagEnd = i;
    while (i < size && line[i] == blank)
        ++i;
    if (i >= size)
        return;
    qsizetype end = size;
    const QStringView tag(line + fields.tagStart, fields.tagEnd - fields.tagStart);
    if (tag.front() == u'@' || !isContinuationTag(tag)) {
        while (end > i && line[end - 1] == blank)
            --end;
    }
    fields.contentStart = i;
    fields.contentEnd = end;
}

// A literal "@" in a value is written doubled so that no text reads as a pointer.
QString contentText(QStringView content)
{
    QString text = content.toString();
    if (content.contains(u'@') && content.contains(u"@@"))
        text.replace(QStringLiteral("@@"), QStringLiteral("@"));
    return text;
}

// The index of the first CR or LF at or after from, or size.
Q_ALWAYS_INLINE qsizetype lineEnd(const char16_t *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)));
        if (mask != 0)
            return i + (qCountTrailingZeroBits(quint32(mask)) >> 1);
    }
#endif
    while (i < size && data[i] != u'\r' && data[i] != u'\n')
        ++i;
    return i;
}

// Large blocks straight from the system, aligned to their size class and given huge pages where the
// system offers them: first touching fresh memory page by page costs more than the parse itself.
constexpr std::size_t hugePageBytes = std::size_t(2) << 20;

void *mapAligned(std::size_t bytes, std::size_t alignment, bool hugePages)
{
#if defined(Q_OS_UNIX)
    const std::size_t span = bytes + alignment;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + alignment - 1) & ~std::uintptr_t(alignment - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const std::size_t tail = start + span - (aligned + bytes); tail > 0)
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
#if defined(MADV_HUGEPAGE)
    if (hugePages)
        madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
#else
    Q_UNUSED(hugePages);
#endif
    return reinterpret_cast<void *>(aligned);
#else
    Q_UNUSED(hugePages);
    void *block = std::aligned_alloc(alignment, bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
#endif
}

void unmap(void *block, std::size_t bytes)
{
#if defined(Q_OS_UNIX)
    munmap(block, bytes);
#else
    Q_UNUSED(bytes);
    std::free(block);
#endif
}

// A line that fits nowhere in the tree: its level is deeper than the line before it allows.
void logMisfit(int level, const char16_t *line, qsizetype length)
{
    const QStringView raw(line, length);
    qWarning("Error with Tag Level %d with Line '%s'", level,
             qUtf8Printable(raw.first(std::min(raw.size(), maximumLoggedLineLength)).toString()));
}

// The lines of a text, or of parts of one, and the progress over them: each line (without its end)
// split at CR LF, CR or LF goes to visit with its index in the part and its offset. The progress
// callback gets the zero-based index of line 0, of every multiple of 10,000 and, at finish, of the
// last line, counted over all parts.
class LineSplitter {
public:
    // The counts of lines read and of the next line to report live with the caller, across parts.
    LineSplitter(const GedcomImporterLine::TreeProgress &progress, qsizetype &lines, qsizetype &nextProgress)
        : m_progress(progress), m_lines(lines), m_nextProgress(nextProgress)
    {
    }

    template <typename Visit> void split(const char16_t *data, qsizetype size, Visit &&visit)
    {
        qsizetype lineIndex = 0;
        qsizetype start = 0;
        while (start <= size) {
            qsizetype end = lineEnd(data, start, size);
            if (end == size && start == size && start > 0)
                break; // the empty part after a final line end
            if (m_progress && m_lines == m_nextProgress) {
                m_progress(m_lines);
                m_nextProgress += 10000;
            }
            visit(data + start, end - start, lineIndex, start);
            if (end < size && data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
                ++end;
            start = end + 1;
            ++lineIndex;
            ++m_lines;
        }
    }

    void finish() const
    {
        if (m_progress && m_lines > 0 && (m_lines - 1) % 10000 != 0)
            m_progress(m_lines - 1);
    }

private:
    const GedcomImporterLine::TreeProgress &m_progress;
    qsizetype &m_lines;
    qsizetype &m_nextProgress;
};

} // namespace

// The blocks of freed trees kept for the next trees built on this thread, while a BlockReuse lives.
struct SpareBlocks {
    static constexpr std::size_t maximum = 2;
    int scopes = 0;
    std::vector<void *> blocks;
};
static thread_local SpareBlocks spareBlocks;

// What the lines of one built tree share: the text their contents point into, their tag strings
// and the array of all sublines lists. Goes with the last of the tree's blocks.
struct GedcomImporterLine::Storage {
    // A block of lines; the header sits at its start, which its lines find by alignment.
    struct Block {
        std::atomic<quint32> live{1}; // its lines alive, plus one while the builder fills it
        Storage *storage = nullptr;
    };
    static constexpr std::size_t blockBytes = std::size_t(4) << 20;
    static constexpr std::size_t firstLineOffset = 64;
    static constexpr std::size_t linesPerBlock = (blockBytes - firstLineOffset) / sizeof(GedcomImporterLine);
    static_assert(sizeof(Block) <= firstLineOffset);
    static_assert(sizeof(GedcomImporterLine) <= 80, "a large file has millions of lines");

    static Block *blockOf(const GedcomImporterLine *line)
    {
        return reinterpret_cast<Block *>(reinterpret_cast<std::uintptr_t>(line) &
                                         ~std::uintptr_t(blockBytes - 1));
    }
    static GedcomImporterLine *lineAt(Block *block, std::size_t index)
    {
        return reinterpret_cast<GedcomImporterLine *>(reinterpret_cast<std::byte *>(block) +
                                                      firstLineOffset) +
               index;
    }

    Block *newBlock()
    {
        void *memory = nullptr;
        if (!spareBlocks.blocks.empty()) {
            memory = spareBlocks.blocks.back();
            spareBlocks.blocks.pop_back();
        } else {
            memory = mapAligned(blockBytes, blockBytes, hugePages());
        }
        auto *block = ::new (memory) Block;
        block->storage = this;
        blocks.fetch_add(1, std::memory_order_relaxed);
        return block;
    }

    static void releaseLine(const GedcomImporterLine *line) { releaseBlock(blockOf(line)); }
    static void releaseBlock(Block *block)
    {
        if (block->live.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        Storage *storage = block->storage;
        block->~Block();
        if (spareBlocks.scopes > 0 && spareBlocks.blocks.size() < SpareBlocks::maximum)
            spareBlocks.blocks.push_back(block);
        else
            unmap(block, blockBytes);
        if (storage->blocks.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete storage;
    }

    // Room for every list of the tree: large arrays are mapped at the upper bound of what the text
    // can hold and trimmed to what was used, pages being touched only where lists are written.
    Sublines::value_type *reserveSublines(std::size_t capacity)
    {
        const std::size_t bytes = capacity * sizeof(Sublines::value_type);
        if (bytes >= hugePageBytes) {
            sublinesBytes = (bytes + hugePageBytes - 1) & ~(hugePageBytes - 1);
            sublines = mapAligned(sublinesBytes, hugePageBytes, true);
        } else if (bytes > 0) {
            sublines = ::operator new(bytes);
        }
        return static_cast<Sublines::value_type *>(sublines);
    }

    void trimSublines(std::size_t used)
    {
        const std::size_t kept = std::max(
            hugePageBytes, (used * sizeof(Sublines::value_type) + hugePageBytes - 1) & ~(hugePageBytes - 1));
        if (sublinesBytes > kept) {
            unmap(static_cast<std::byte *>(sublines) + kept, sublinesBytes - kept);
            sublinesBytes = kept;
        }
    }

    ~Storage()
    {
        if (sublinesBytes > 0)
            unmap(sublines, sublinesBytes);
        else
            ::operator delete(sublines);
    }

    // A small file's tree stays in small pages; it would touch only a little of a huge one.
    bool hugePages() const { return text.size() >= qsizetype(hugePageBytes); }

    QString text;
    std::deque<QString> tags;
    void *sublines = nullptr;
    std::size_t sublinesBytes = 0; // 0: from the heap
    std::atomic<std::size_t> blocks{0};
};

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

const QString &GedcomImporterLine::nullString()
{
    return nullText;
}

GedcomImporterLine::Sublines::~Sublines()
{
    if (m_capacity > 0)
        delete[] m_data;
}

GedcomImporterLine::GedcomImporterLine(QStringView line, GedcomTagInterner *tags) : m_tag(&nullText)
{
    if (!line.isEmpty())
        parseLineInformations(line, tags);
}

GedcomImporterLine::GedcomImporterLine(int level, const char16_t *text, quint32 flags)
    : m_tag(&nullText), m_text(text), m_level(level), m_flags(flags)
{
}

GedcomImporterLine::~GedcomImporterLine()
{
    if (m_flags & OwnsTag)
        delete m_tag;
    if (!(m_flags & InTree))
        delete m_heapContent;
    if (m_sublines.empty())
        return;
    // Children are detached before their parent dies, so no destructor below this one recurses.
    std::vector<std::unique_ptr<GedcomImporterLine>> pending;
    const auto detach = [&pending](Sublines &sublines) {
        for (quint32 i = 0; i < sublines.m_size; ++i)
            pending.push_back(std::move(sublines.m_data[i]));
        sublines.m_size = 0;
    };
    detach(m_sublines);
    while (!pending.empty()) {
        std::unique_ptr<GedcomImporterLine> line = std::move(pending.back());
        pending.pop_back();
        detach(line->m_sublines);
    }
}

qsizetype GedcomImporterLine::descendantCount() const
{
    qsizetype count = 0;
    std::vector<const GedcomImporterLine *> pending{this};
    while (!pending.empty()) {
        const GedcomImporterLine *line = pending.back();
        pending.pop_back();
        count += qsizetype(line->m_sublines.size());
        for (const auto &subline : line->m_sublines)
            pending.push_back(subline.get());
    }
    return count;
}

qsizetype GedcomImporterLine::linesSince(const GedcomImporterLine &earlier) const
{
    if (!(m_flags & InTree) || !(earlier.m_flags & InTree) || !m_text || !earlier.m_text ||
        m_text < earlier.m_text)
        return -1;
    qsizetype lines = 0;
    for (const char16_t *c = earlier.m_text; c < m_text; ++c) {
        if (*c == u'\n') {
            ++lines;
        } else if (*c == u'\r') {
            if (c + 1 < m_text && c[1] == u'\n')
                ++c;
            ++lines;
        }
    }
    return lines;
}

void *GedcomImporterLine::operator new(std::size_t size)
{
    return ::operator new(size);
}

void GedcomImporterLine::operator delete(void *pointer)
{
    ::operator delete(pointer);
}

void GedcomImporterLine::operator delete(GedcomImporterLine *line, std::destroying_delete_t)
{
    const bool inTree = line->m_flags & InTree;
    line->~GedcomImporterLine();
    if (inTree)
        Storage::releaseLine(line);
    else
        ::operator delete(line);
}

void GedcomImporterLine::clearStrings()
{
    if (m_flags & OwnsTag) {
        delete m_tag;
        m_flags &= ~quint32(OwnsTag);
    }
    m_tag = &nullText;
    m_string = QString();
    if (m_flags & InTree)
        m_text = nullptr;
    else
        delete std::exchange(m_heapContent, nullptr);
}

void GedcomImporterLine::materializeTag() const
{
    // A cross-reference: up to the first blank, within the line.
    qsizetype size = 0;
    while (size < qsizetype(m_contentOffset) && m_text[size] != blank)
        ++size;
    m_tag = new QString(QStringView(m_text, size).toString());
    m_flags |= OwnsTag;
}

QString GedcomImporterLine::tagAsWritten() const
{
    if (!(m_flags & InTree) || !m_text)
        return tag();
    qsizetype size = 0;
    while (size < qsizetype(m_contentOffset) && m_text[size] != blank)
        ++size;
    return size > 0 ? QStringView(m_text, size).toString() : tag();
}

void GedcomImporterLine::materializeContent() const
{
    m_string = contentText(QStringView(m_text + m_contentOffset, m_contentSize));
}

void GedcomImporterLine::parseLineInformations(QStringView line, GedcomTagInterner *tags)
{
    clearStrings();
    m_level = -1;
    m_contentOffset = 0;
    m_contentSize = 0;
    LineFields fields;
    qsizetype i = 0;
    if (!splitLevel(line.utf16(), line.size(), i, m_level))
        return;
    splitTagAndContent(line.utf16(), line.size(), i, fields);
    QString tag;
    if (fields.tagEnd > fields.tagStart) {
        const QStringView token = line.sliced(fields.tagStart, fields.tagEnd - fields.tagStart);
        const QStringView cut = token.first(std::min(token.size(), maximumTagLength));
        tag = token.front() == u'@' ? token.toString() : tags ? tags->internedRef(cut) : cut.toString();
    }
    QString content;
    if (fields.contentEnd > fields.contentStart)
        content = contentText(line.sliced(fields.contentStart, fields.contentEnd - fields.contentStart));
    // The same places as the strings made when asked for.
    if (m_flags & InTree) {
        m_string = std::move(content);
        if (!tag.isNull()) {
            m_tag = new QString(std::move(tag));
            m_flags |= OwnsTag;
        }
    } else {
        m_string = std::move(tag);
        if (!m_string.isNull())
            m_tag = &m_string;
        if (!content.isNull())
            m_heapContent = new QString(std::move(content));
    }
}

GedcomImporterLine *GedcomImporterLine::addSubline(std::unique_ptr<GedcomImporterLine> line)
{
    Sublines &sublines = m_sublines;
    if (sublines.m_capacity == 0 || sublines.m_size == sublines.m_capacity) {
        // A shared array cannot grow in place: the list moves into one of its own.
        const quint32 capacity = std::max<quint32>(4, sublines.m_size * 2);
        auto *data = new Sublines::value_type[capacity];
        std::move(sublines.m_data, sublines.m_data + sublines.m_size, data);
        if (sublines.m_capacity > 0)
            delete[] sublines.m_data;
        sublines.m_data = data;
        sublines.m_capacity = capacity;
    }
    sublines.m_data[sublines.m_size] = std::move(line);
    return sublines.m_data[sublines.m_size++].get();
}

std::unique_ptr<GedcomImporterLine> GedcomImporterLine::removeSubline(const GedcomImporterLine *line)
{
    Sublines &sublines = m_sublines;
    Sublines::value_type *const end = sublines.m_data + sublines.m_size;
    Sublines::value_type *it =
        std::find_if(sublines.m_data, end, [line](const auto &subline) { return subline.get() == line; });
    if (it == end)
        return nullptr;
    std::unique_ptr<GedcomImporterLine> removed = std::move(*it);
    std::move(it + 1, end, it);
    --sublines.m_size;
    return removed;
}

// Lays the lines of a text out in the blocks of one Storage, in file order, each parsed once. The
// sublines of the open lines (those on the path from the last line up to the root) wait on one stack;
// when a line closes, all of its sublines are known and move to the tree's array in one piece, so
// that no list ever grows and no second pass over the lines is needed.
class GedcomImporterLine::TreeBuilder final {
public:
    TreeBuilder(const QString &text, GedcomTagInterner &tags, MisfitLines misfits)
        : m_tags(tags), m_storage(new Storage), m_misfits(misfits)
    {
        // A text that does not own its characters is copied, as contents are read later.
        m_storage->text =
            text.isEmpty() || text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
    }

    ~TreeBuilder()
    {
        if (m_built) {
            for (Storage::Block *block : m_blocks)
                Storage::releaseBlock(block); // the builder's own hold
            return;
        }
        // Given up halfway: nothing outside owns a line yet, so they go without their lists.
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const std::size_t lines = b + 1 == m_blocks.size() ? m_used : Storage::linesPerBlock;
            for (std::size_t i = 0; i < lines; ++i) {
                GedcomImporterLine *line = Storage::lineAt(m_blocks[b], i);
                for (quint32 k = 0; k < line->m_sublines.m_size; ++k) {
                    // The block owns its lines: the pointers are only given up, not leaked.
                    (void)line->m_sublines.m_data[k].release();
                }
                line->m_sublines.m_size = 0;
                line->~GedcomImporterLine();
            }
            m_blocks[b]->~Block();
            unmap(m_blocks[b], Storage::blockBytes);
        }
        delete m_storage;
    }

    TreeBuilder(const TreeBuilder &) = delete;
    TreeBuilder &operator=(const TreeBuilder &) = delete;

    std::unique_ptr<GedcomImporterLine> build(const TreeProgress &progress)
    {
        const QString &text = m_storage->text;
        const auto *const data = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        // A line that fits takes at least two units (level and blank) and a line end, the last one
        // two: at most size / 3 + 1 lines.
        m_sublinesCapacity = std::size_t(size / 3) + 2;
        m_sublines = m_storage->reserveSublines(m_sublinesCapacity);

        GedcomImporterLine *const root = ::new (slot()) GedcomImporterLine(-1, nullptr, InTree);
        ++m_used;
        // The path from the last attached line up to the root. Every line in the tree is one level
        // deeper than its superline, so the path holds the levels -1, 0, 1, … in order and the line
        // that receives a line of level k is path[k]: no walk, whatever the depth.
        m_path.push_back({root, 0});

        qsizetype lineCount = 0;
        qsizetype nextProgress = 0;
        LineSplitter lines(progress, lineCount, nextProgress);
        lines.split(data, size, [&](const char16_t *line, qsizetype length, qsizetype, qsizetype) {
            qsizetype i = 0;
            int level = -1;
            if (!splitLevel(line, length, i, level) || level < 0)
                return;
            if (qsizetype(level) < qsizetype(m_path.size())) {
                closeDownTo(std::size_t(level) + 1);
                GedcomImporterLine *const added = add(line, length, i, level);
                added->m_superline = m_path.back().line;
                m_pending.push_back(added);
                m_path.push_back({added, m_pending.size()});
            } else if (m_misfits == MisfitLines::Logged) {
                logMisfit(level, line, length);
            }
        });
        lines.finish();

        closeDownTo(0);
        m_storage->trimSublines(m_sublinesUsed);
        m_blocks.back()->live.fetch_add(quint32(m_used), std::memory_order_relaxed);
        m_built = true;
        return std::unique_ptr<GedcomImporterLine>(root);
    }

private:
    struct OpenLine {
        GedcomImporterLine *line;
        std::size_t firstPending; // where its sublines begin on the stack
    };

    GedcomImporterLine *slot()
    {
        if (m_blocks.empty() || m_used == Storage::linesPerBlock) {
            m_blocks.reserve(m_blocks.size() + 1);
            Storage::Block *block = m_storage->newBlock();
            if (!m_blocks.empty())
                m_blocks.back()->live.fetch_add(quint32(m_used), std::memory_order_relaxed);
            m_blocks.push_back(block);
            m_used = 0;
        }
        return Storage::lineAt(m_blocks.back(), m_used);
    }

    // Closes the open lines from the deepest up to the one at depth, which stays open: each takes
    // its sublines off the stack.
    void closeDownTo(std::size_t depth)
    {
        while (m_path.size() > depth) {
            const OpenLine open = m_path.back();
            m_path.pop_back();
            const std::size_t count = m_pending.size() - open.firstPending;
            if (count == 0)
                continue;
            Q_ASSERT(m_sublinesUsed + count <= m_sublinesCapacity);
            Sublines &sublines = open.line->m_sublines;
            sublines.m_data = m_sublines + m_sublinesUsed;
            for (std::size_t k = open.firstPending; k < m_pending.size(); ++k)
                ::new (m_sublines + m_sublinesUsed++) Sublines::value_type(m_pending[k]);
            sublines.m_size = quint32(count);
            m_pending.resize(open.firstPending);
        }
    }

    // The line of the given level whose level token ends at i, kept in the next slot.
    GedcomImporterLine *add(const char16_t *line, qsizetype length, qsizetype i, int level)
    {
        LineFields fields;
        splitTagAndContent(line, length, i, fields);
        GedcomImporterLine *const added =
            ::new (slot()) GedcomImporterLine(level, line + fields.tagStart, InTree);
        ++m_used;
        if (length > qsizetype(std::numeric_limits<quint32>::max())) {
            // Beyond what the offsets hold: this line keeps its own strings.
            added->parseLineInformations(QStringView(line, length), &m_tags);
            return added;
        }
        const qsizetype tagSize = fields.tagEnd - fields.tagStart;
        if (tagSize > 0) {
            if (line[fields.tagStart] == u'@')
                added->m_tag = nullptr; // made when asked for
            else
                added->m_tag = internedTag(line + fields.tagStart, std::min(tagSize, maximumTagLength));
        }
        if (fields.contentEnd > fields.contentStart) {
            added->m_contentOffset = quint32(fields.contentStart - fields.tagStart);
            added->m_contentSize = quint32(fields.contentEnd - fields.contentStart);
        } else {
            added->m_contentOffset = quint32(tagSize);
        }
        return added;
    }

    // The tree's copy of the import's interned tag: one lookup in a small table of the tree's own,
    // keyed by the units themselves, so that the lines can point to a string that stays put.
    const QString *internedTag(const char16_t *tag, qsizetype size)
    {
        quint64 key = 0;
        if (size == 4) {
            std::memcpy(&key, tag, sizeof key);
        } else {
            for (qsizetype k = 0; k < size; ++k)
                key = (key << 16) | tag[k];
        }
        const std::size_t mask = m_tagSlots.size() - 1;
        for (std::size_t i = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;; i = (i + 1) & mask) {
            TagSlot &slot = m_tagSlots[i];
            if (slot.tag == nullptr) {
                const QString *interned =
                    &m_storage->tags.emplace_back(m_tags.internedRef(QStringView(tag, size)));
                slot = TagSlot{key, interned, size};
                if (++m_tagCount * 2 > m_tagSlots.size())
                    growTags();
                return interned;
            }
            if (slot.key == key && slot.size == size)
                return slot.tag;
        }
    }

    void growTags()
    {
        std::vector<TagSlot> old = std::exchange(m_tagSlots, std::vector<TagSlot>(m_tagSlots.size() * 2));
        const std::size_t mask = m_tagSlots.size() - 1;
        for (const TagSlot &slot : old) {
            if (slot.tag == nullptr)
                continue;
            std::size_t i = std::size_t((slot.key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
            while (m_tagSlots[i].tag != nullptr)
                i = (i + 1) & mask;
            m_tagSlots[i] = slot;
        }
    }

    struct TagSlot {
        quint64 key = 0;
        const QString *tag = nullptr;
        qsizetype size = 0;
    };

    GedcomTagInterner &m_tags;
    Storage *m_storage;
    std::vector<Storage::Block *> m_blocks;
    std::size_t m_used = 0; // lines in the last block
    std::vector<OpenLine> m_path;
    std::vector<GedcomImporterLine *> m_pending;
    Sublines::value_type *m_sublines = nullptr;
    std::size_t m_sublinesUsed = 0;
    std::size_t m_sublinesCapacity = 0;
    std::vector<TagSlot> m_tagSlots = std::vector<TagSlot>(256);
    std::size_t m_tagCount = 0;
    MisfitLines m_misfits;
    bool m_built = false;
};

std::unique_ptr<GedcomImporterLine> GedcomImporterLine::buildTree(const QString &text,
                                                                  GedcomTagInterner &tags,
                                                                  const TreeProgress &progress,
                                                                  MisfitLines misfits)
{
    TreeBuilder builder(text, tags, misfits);
    return builder.build(progress);
}

std::unique_ptr<GedcomImporterLine> GedcomImporterLine::buildTree(QStringView text, GedcomTagInterner &tags,
                                                                  const TreeProgress &progress,
                                                                  MisfitLines misfits)
{
    return buildTree(text.toString(), tags, progress, misfits);
}

void GedcomImporterLine::scanRecords(QStringView text, const RecordVisitor &visit,
                                     const TreeProgress &progress)
{
    RecordScanner scanner(progress);
    scanner.scan(text, visit);
    scanner.finish();
}

void GedcomImporterLine::RecordScanner::scan(QStringView part, const RecordVisitor &visit)
{
    LineSplitter(m_progress, m_lines, m_nextProgress)
        .split(part.utf16(), part.size(),
               [&](const char16_t *line, qsizetype length, qsizetype index, qsizetype start) {
                   qsizetype i = 0;
                   int level = -1;
                   if (!splitLevel(line, length, i, level) || level < 0)
                       return;
                   // A line fits when it is at most one level deeper than the last line that fitted, as the
                   // tree builder's path of open lines decides.
                   if (qsizetype(level) > m_lastLevel + 1) {
                       logMisfit(level, line, length);
                       return;
                   }
                   m_lastLevel = level;
                   if (level != 0)
                       return;
                   LineFields fields;
                   splitTagAndContent(line, length, i, fields);
                   visit(index, start,
                         QStringView(line + fields.contentStart, fields.contentEnd - fields.contentStart));
               });
}

void GedcomImporterLine::RecordScanner::finish()
{
    LineSplitter(m_progress, m_lines, m_nextProgress).finish();
}

GedcomImporterLine::BlockReuse::BlockReuse()
{
    ++spareBlocks.scopes;
}

GedcomImporterLine::BlockReuse::~BlockReuse()
{
    if (--spareBlocks.scopes > 0)
        return;
    for (void *block : spareBlocks.blocks)
        unmap(block, Storage::blockBytes);
    spareBlocks.blocks.clear();
}
