#pragma once
// One parsed GEDCOM line (level, tag, content) and its place in the level tree: a line owns the
// lines one level deeper that follow it (its sublines) and points back to the line it hangs under.
// Tags are shared through a GedcomTagInterner that the import owns. Building and destroying a tree
// never recurses, so a file with any nesting depth cannot exhaust the stack.
//
// A tree built by buildTree keeps its text and lays its lines out in large blocks of its own; a
// line's content and a cross-reference tag become QStrings only when first asked for (and stay
// valid after the tree is gone). Reading a tree is therefore not safe from several threads at once.

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <vector>

// The shared tag strings of one import: every parsed tag (cross-references excepted) is replaced by
// the equal string held here, so the lines of a large file share a few hundred tag strings. Lives as
// long as its owner; lines keep their tags (implicitly shared) after it is gone.
class GedcomTagInterner final {
public:
    // The interned copy of a tag of at most four UTF-16 units, so that a line can keep it by
    // reference count alone; longer views are copied into a scratch string, not kept.
    const QString &internedRef(QStringView tag);
    qsizetype size() const { return m_count; }

private:
    // Open addressing over the tag packed into 64 bits (its four UTF-16 units): a file has a few
    // hundred tags and a lookup per line, where a general hash costs more than the parse.
    struct Slot {
        quint64 key = 0;
        QString tag;
        bool used = false;
    };
    void grow();
    std::vector<Slot> m_slots = std::vector<Slot>(256);
    qsizetype m_count = 0;
    QString m_scratch;
};

class GedcomImporterLine final {
public:
    // The owned sublines in file order. Those of a built tree sit in one array the tree shares;
    // a list that is changed afterwards moves into an array of its own.
    class Sublines final {
    public:
        using value_type = std::unique_ptr<GedcomImporterLine>;
        using const_iterator = const value_type *;
        using iterator = const_iterator;

        Sublines() = default;
        Sublines(const Sublines &) = delete;
        Sublines &operator=(const Sublines &) = delete;
        ~Sublines();

        const_iterator begin() const { return m_data; }
        const_iterator end() const { return m_data + m_size; }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const value_type &operator[](std::size_t index) const { return m_data[index]; }
        const value_type &front() const { return m_data[0]; }
        const value_type &back() const { return m_data[m_size - 1]; }

    private:
        friend class GedcomImporterLine;
        value_type *m_data = nullptr;
        quint32 m_size = 0;
        quint32 m_capacity = 0; // 0 with lines: the tree's shared array, not owned here
    };

    // A line without level (-1), tag or content; with a non-empty text, that text parsed. The root
    // line of a tree is made without text. Without an interner the tag is stored as it is.
    explicit GedcomImporterLine(QStringView line = {}, GedcomTagInterner *tags = nullptr);
    // Frees the whole subtree iteratively.
    ~GedcomImporterLine();
    GedcomImporterLine(const GedcomImporterLine &) = delete;
    GedcomImporterLine &operator=(const GedcomImporterLine &) = delete;

    // Lines of a built tree live in the tree's blocks, other lines on the heap; deleting a line
    // gives its memory back to where it came from.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer);
    static void operator delete(GedcomImporterLine *line, std::destroying_delete_t);

    // Takes the line apart: level (saturated to the 32-bit range), tag (cross-references whole,
    // others cut to four characters) and content (trailing blanks removed except on CONC and CONT).
    void parseLineInformations(QStringView line, GedcomTagInterner *tags = nullptr);

    // Appends the line and takes ownership; the caller sets its superline.
    GedcomImporterLine *addSubline(std::unique_ptr<GedcomImporterLine> line);
    // Hands a subline back to the caller; nullptr when it is not a subline of this line.
    std::unique_ptr<GedcomImporterLine> removeSubline(const GedcomImporterLine *line);
    void setSuperline(const GedcomImporterLine *line) { m_superline = line; }

    int level() const { return m_level; }
    // Null when the line has no tag or no content.
    const QString &tag() const
    {
        if (!m_tag)
            materializeTag();
        return *m_tag;
    }
    // The tag as the file spells it, before it was cut to four characters ("_MILT" where tag()
    // reads "_MIL"): for reports of what was not imported. tag() where the text is not at hand.
    QString tagAsWritten() const;
    const QString &content() const
    {
        if (!(m_flags & InTree))
            return m_heapContent ? *m_heapContent : nullString();
        if (m_contentSize != 0 && m_string.isNull())
            materializeContent();
        return m_string;
    }
    const GedcomImporterLine *superline() const { return m_superline; }
    const Sublines &sublines() const { return m_sublines; }
    // The lines below this one at every depth.
    qsizetype descendantCount() const;
    // How many lines of the text lie from the start of an earlier line of the same built tree to the
    // start of this one (line ends counted as buildTree splits, blank lines included); -1 when
    // either line is not from a built tree or earlier does not come first.
    qsizetype linesSince(const GedcomImporterLine &earlier) const;

    // Splits the text into lines at CR LF, CR or LF and hangs each line under the nearest preceding
    // line one level higher; lines that fit nowhere are discarded (logged when they have a level,
    // unless told to be quiet). The progress callback, when given, gets the zero-based index of
    // line 0, of every multiple of 10,000 and of the last line. Returns the root line (level -1).
    // The tree shares the text, so the caller may drop its own copy at once.
    using TreeProgress = std::function<void(qsizetype lineIndex)>;
    enum class MisfitLines { Logged, Quiet };
    static std::unique_ptr<GedcomImporterLine> buildTree(const QString &text, GedcomTagInterner &tags,
                                                         const TreeProgress &progress = {},
                                                         MisfitLines misfits = MisfitLines::Logged);
    static std::unique_ptr<GedcomImporterLine> buildTree(QStringView text, GedcomTagInterner &tags,
                                                         const TreeProgress &progress = {},
                                                         MisfitLines misfits = MisfitLines::Logged);

    // The level-0 lines of a text, the records of the tree buildTree would make, without building
    // it: for each, the index of its line, the offset where the line begins and its content
    // (trailing blanks off, a doubled "@" not yet made single). The text from one record's offset
    // to the next one's, given to buildTree, makes that record's tree. Logs the lines that fit
    // nowhere and reports progress as buildTree does.
    using RecordVisitor = std::function<void(qsizetype lineIndex, qsizetype lineStart, QStringView content)>;
    static void scanRecords(QStringView text, const RecordVisitor &visit, const TreeProgress &progress = {});

    // While one lives, the memory of trees freed on its thread is kept (a few megabytes at most) for
    // the next trees built on it: trees built one after another, as an import's windows are, then
    // reuse memory already touched instead of asking the system for fresh pages each time.
    class BlockReuse final {
    public:
        BlockReuse();
        ~BlockReuse();
        BlockReuse(const BlockReuse &) = delete;
        BlockReuse &operator=(const BlockReuse &) = delete;
    };

    // scanRecords over a text that comes in parts, each beginning where a line begins: line indexes
    // and offsets are those within the part, progress counts the lines of all parts.
    class RecordScanner final {
    public:
        explicit RecordScanner(TreeProgress progress = {}) : m_progress(std::move(progress)) {}
        void scan(QStringView part, const RecordVisitor &visit);
        // After the last part.
        void finish();
        // The lines of all parts read so far; inside a visit, the index of the visited line in the
        // whole text.
        qsizetype linesRead() const { return m_lines; }
        // A line that is in no part (too long to hold) still counts, so that later lines keep
        // the numbers they have in the file.
        void skipLine() { ++m_lines; }

    private:
        TreeProgress m_progress;
        qsizetype m_lastLevel = -1; // of the last line that fitted
        qsizetype m_lines = 0;
        qsizetype m_nextProgress = 0;
    };

private:
    struct Storage;
    class TreeBuilder;
    friend class TreeBuilder;

    enum Flag : quint32 {
        InTree = 1,  // memory from a tree's block
        OwnsTag = 2, // m_tag is a string of its own on the heap
    };

    GedcomImporterLine(int level, const char16_t *text, quint32 flags);
    static const QString &nullString();
    void clearStrings();
    void materializeTag() const;
    void materializeContent() const;

    Sublines m_sublines;
    const GedcomImporterLine *m_superline = nullptr;
    // The tag: an interned string of the tree, m_string, a string of its own or an empty one;
    // nullptr while a cross-reference tag of a built tree is still only in the text.
    mutable const QString *m_tag;
    union {
        // Where the tag begins in the tree's text (lines of built trees): the content follows
        // m_contentOffset units later, for m_contentSize units, or the tag ends there when there
        // is none.
        const char16_t *m_text = nullptr;
        // The content of a line parsed on its own.
        QString *m_heapContent;
    };
    int m_level = -1;
    mutable quint32 m_flags = 0;
    quint32 m_contentOffset = 0;
    quint32 m_contentSize = 0;
    // A line of a built tree keeps its content here once asked for, a line parsed on its own its tag.
    mutable QString m_string;
};
