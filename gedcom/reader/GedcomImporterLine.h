#pragma once
// One parsed GEDCOM line (level, tag, content) and its place in the level tree: a line owns the
// lines one level deeper that follow it (its sublines) and points back to the line it hangs under.
// Tags are shared through a GedcomTagInterner that the import owns. Building and destroying a tree
// never recurses, so a file with any nesting depth cannot exhaust the stack.

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The shared tag strings of one import: every parsed tag (cross-references excepted) is replaced by
// the equal string held here, so the lines of a large file share a few hundred tag strings. Lives as
// long as its owner; lines keep their tags (implicitly shared) after it is gone.
class GedcomTagInterner final {
public:
    // The interned copy of a tag of at most four UTF-16 units; longer views are copied, not kept.
    QString intern(QStringView tag);
    // The interned tag itself, so that a line can keep it by reference count alone.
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
    using Sublines = std::vector<std::unique_ptr<GedcomImporterLine>>;

    // A line without level (-1), tag or content; with a non-empty text, that text parsed. The root
    // line of a tree is made without text. Without an interner the tag is stored as it is.
    explicit GedcomImporterLine(QStringView line = {}, GedcomTagInterner *tags = nullptr);
    // Frees the whole subtree iteratively.
    ~GedcomImporterLine();
    GedcomImporterLine(const GedcomImporterLine &) = delete;
    GedcomImporterLine &operator=(const GedcomImporterLine &) = delete;

    // Lines come from a pool of fixed-size blocks: a large file has millions of them, and the
    // general allocator spends most of the reading time on them otherwise. The pool gives its memory
    // back once no line is left.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size);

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
    const QString &tag() const { return m_tag; }
    const QString &content() const { return m_content; }
    const GedcomImporterLine *superline() const { return m_superline; }
    const Sublines &sublines() const { return m_sublines; }

    // Splits the text into lines at CR LF, CR or LF and hangs each line under the nearest preceding
    // line one level higher; lines that fit nowhere are discarded (logged when they have a level).
    // The progress callback, when given, gets the zero-based index of line 0, of every multiple of
    // 10,000 and of the last line. Returns the root line (level -1).
    using TreeProgress = std::function<void(qsizetype lineIndex)>;
    static std::unique_ptr<GedcomImporterLine> buildTree(QStringView text, GedcomTagInterner &tags,
                                                         const TreeProgress &progress = {});

private:
    Sublines m_sublines;
    const GedcomImporterLine *m_superline = nullptr;
    int m_level = -1;
    QString m_tag;
    QString m_content;
};
