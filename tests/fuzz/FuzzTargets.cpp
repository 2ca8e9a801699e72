/*
 * Feeds arbitrary bytes to the application's readers and checks what must hold afterwards: two
 * ways of reading agree, a written result reads back and writes the same, limits are kept. Refused
 * input is a normal outcome, while a broken rule ends the process through fail(). initialize() has
 * to run first, because it makes the work folder, the application object and the document model
 * that the targets use. writeSeeds() then fills one folder per target, using the names in the
 * table that all() returns. The targets share files with fixed names in one work folder, so they
 * run one after another within a process.
 */
#include "tests/fuzz/FuzzTargets.h"

#include "drawing/PngWriter.h"
#include "drawing/objects/AttributedString.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsBaseObject.h"
#include "drawing/objects/GraphicsConnectionLine.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "drawing/objects/GraphicsFramedTextBox.h"
#include "drawing/objects/GraphicsLine.h"
#include "drawing/objects/GraphicsText.h"
#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/reader/GedcomImporterLine.h"
#include "gedcom/reader/GedcomTextDecoding.h"
#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2DatabaseSync.h"
#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerDatabaseCreator.h"
#include "handheld/WayfarerDatabaseSync.h"
#include "handheld/WayfarerFraming.h"
#include "model/BaseObject.h"
#include "model/ChangeDateManager.h"
#include "model/DateParser.h"
#include "model/Label.h"
#include "model/MediaPicture.h"
#include "model/ModelClasses.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/PersistentStore.h"
#include "tests/drawing/ArchivableTestClasses.h"
#include "testsupport/treegen/TreeGenerator.h"
#if defined(ARBORLY_FUZZ_MESH)
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineMesh_3DSImporter.h"
#include "gl/engine/GLEngineModels.h"
#endif

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace FuzzTargets {

namespace {

// Aborting lets the fuzzer keep the input that led here. Since the function does not return,
// callers may use a result straight after checking it.
[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "fuzz target broke a promise: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// The bytes are copied, so readers get an array of their own instead of the fuzzer's buffer.
QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QTemporaryDir &home()
{
    // The folder is made at the first call, with a random ending in place of the X's, so processes
    // running side by side do not share files. It is removed at a normal exit, but stays after an
    // abort.
    static QTemporaryDir folder(QDir::tempPath() + u"/arborly-fuzz-XXXXXX"_s);
    return folder;
}

QString workPath(const QString &name)
{
    // The folder "work" is made by initialize(); writing a file here before that fails. An empty
    // name gives the folder itself.
    return home().path() + u"/work/"_s + name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, or the target would test other bytes than it was
    // given.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("the input could not be written to", path);
}

void removeStore(const QString &path)
{
    // SQLite would apply a write-ahead log or journal left beside the file to the next store at
    // the same path. The companions therefore go with it, so that no input depends on the one
    // before.
    for (const char *companion : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(companion));
}

std::shared_ptr<const ObjectModel> documentModel()
{
    // The model is loaded once and shared by each context. The classes are registered before it is
    // loaded, and a model that does not load is a broken build, not a bad input.
    static const std::shared_ptr<const ObjectModel> model = [] {
        registerModelClasses();
        Label::registerLabelClass();
        Result<std::shared_ptr<ObjectModel>> loaded = ObjectModel::named(u"MyDocument"_s);
        if (!loaded)
            fail("the document model does not load", loaded.error());
        return std::shared_ptr<const ObjectModel>(*loaded);
    }();
    return model;
}

// Every value of every object the store holds, so that each row and column is decoded.
void readEverything(ObjectContext &context)
{
    for (const EntityDescription *entity : context.sharedModel()->entities()) {
        // Only root entities are fetched; objects of an entity with a parent are expected to come
        // with the fetch for its root.
        if (entity->parent())
            continue;
        const Result<QList<ManagedObject *>> objects =
            context.executeFetchRequest(FetchRequest(entity->name()));
        // A damaged store may refuse one entity and still give the others, so the loop goes on.
        if (!objects)
            continue;
        for (ManagedObject *object : *objects) {
            // The properties come from the object's own entity, which may have more of them than
            // the root entity that was fetched.
            for (const PropertyDescription *property : object->entity()->properties())
                (void)object->valueForKey(property->name());
            // Descriptions walk from object to object (media shown in media among them).
            if (const auto *described = dynamic_cast<const BaseObject *>(object))
                (void)described->objectDescription();
        }
    }
}

// A small document for the handheld syncs to change, fresh for every input: a copy of one tree.
std::unique_ptr<ObjectContext> handheldDocument()
{
    // Generating a tree is costly, so it is done once and kept as bytes; later calls write those
    // bytes out again. Each input so starts from the same document, whatever the last one changed.
    static const QByteArray tree = [] {
        const QString path = workPath(u"HandheldTemplate.arbsql"_s);
        removeStore(path);
        QByteArray bytes;
        {
            ObjectContext context(documentModel());
            if (!context.openStore(path) || !TreeGenerator::generate(context, {12, 7}) || !context.save())
                fail("no handheld document");
        }
        // The context above has been closed by its block, so the file is read after the store has
        // let go of it.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        removeStore(path);
        return bytes;
    }();
    const QString path = workPath(u"Handheld.arbsql"_s);
    // The path is the same for each call, so the document returned earlier must be gone before
    // this one is asked for.
    removeStore(path);
    writeFile(path, tree);
    auto context = std::make_unique<ObjectContext>(documentModel());
    if (!context->openStore(path))
        fail("the handheld document does not open");
    return context;
}

// What a sync left in the document saves.
void saveHandheldDocument(ObjectContext &context)
{
    // Changes the sync left pending are worked in first, so that the save covers them and meets
    // any trouble they cause.
    context.processPendingChanges();
    // The document was sound before the sync, so a refusal to save is the sync's doing, whatever
    // the input was.
    if (const Result<void> saved = context.save(); !saved)
        fail("the document a sync changed does not save", saved.error());
}

} // namespace

void gedcomImport(const std::uint8_t *data, std::size_t size)
{
    const QString gedcom = workPath(u"Input.ged"_s);
    const QString store = workPath(u"Imported.arbsql"_s);
    writeFile(gedcom, bytesOf(data, size));
    removeStore(store);
    {
        ObjectContext context(documentModel());
        // The store is new and does not depend on the input, so not opening it is a failure,
        // unlike refusing the input.
        if (const Result<void> opened = context.openStore(store); !opened)
            fail("a new document does not open", opened.error());
        // The importer is given a pointer to this object, so it is declared first and outlives the
        // importer.
        ChangeDateManager changeDates(context);
        GedcomImporter importer(context, &changeDates);
        (void)importer.importFileAtPath(gedcom); // refusing the bytes is a fine answer; crashing is not
        // The save runs whether or not the import succeeded: a refused or half-read file must
        // still leave objects that can be stored.
        if (const Result<void> saved = context.save(); !saved)
            fail("the imported document does not save", saved.error());
    }
    // The block above has closed the context, so the file is no longer in use when it is removed.
    removeStore(store);
}

void gedcomLines(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    // The text decoded in one go is the yardstick for the streamed reading below.
    const GedcomTextDecoding::DecodedText whole = GedcomTextDecoding::decodeGedcomBytes(bytes);

    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const GedcomTextDecoding::FileEncoding found = GedcomTextDecoding::detectFileEncoding(device);
    if (found.encoding != whole.encoding)
        fail("the streamed character set differs from the whole file's");
    QString joined;
    // The parts are decoded one at a time from behind the body's start, as for a file too large to
    // hold at once. A character cut at the border of two parts would make the joined text differ
    // from the whole.
    GedcomTextDecoding::forEachPart(device, found.bodyStart, found.decoder,
                                    [&](QByteArrayView part, qsizetype) {
                                        joined += GedcomTextDecoding::decodePart(part, found.decoder);
                                    });
    if (joined != whole.text)
        fail("the parts decode to another text than the whole file");

    GedcomTagInterner tags;
    // Misfit lines are kept quiet, since arbitrary bytes are full of them.
    const auto tree =
        GedcomImporterLine::buildTree(whole.text, tags, {}, GedcomImporterLine::MisfitLines::Quiet);
    std::size_t records = 0;
    GedcomImporterLine::scanRecords(whole.text, [&](qsizetype, qsizetype, QStringView) { ++records; });
    // The scan finds records without building a tree, so its count must equal the tree's top-level
    // lines. For a header, one person and a trailer both must say 3.
    if (!tree || tree->sublines().size() != records)
        fail("the record scan and the tree disagree on the records");
}

void keyedUnarchiver(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    // Each registered class is allowed, so the input can reach the decoding code of any of them.
    // Nothing is compared afterwards; the target looks for crashes and memory errors.
    const QStringList classes = KeyedUnarchiver::allRegisteredClasses();
    (void)KeyedUnarchiver::unarchiveObjectWithData(bytes, classes);
    (void)KeyedUnarchiver::unarchiveTopObjectsWithData(bytes, classes);
}

void propertyList(const std::uint8_t *data, std::size_t size)
{
    const Result<QVariant> read = PropertyList::fromData(bytesOf(data, size));
    // Bytes that are no property list end here, which is a correct answer.
    if (!read)
        return;
    // What was read is written in both formats, whichever one it came in, so each writer sees
    // values from the other reader.
    for (const PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        const Result<QByteArray> written = PropertyList::encode(*read, format);
        if (!written)
            continue; // values a plist reads but cannot write, such as a string with a NUL
        const Result<QVariant> again = PropertyList::fromData(*written);
        if (!again)
            fail("a written property list does not read", again.error());
        const Result<QByteArray> rewritten = PropertyList::encode(*again, format);
        // The second writing is compared with the first, not with the input, because an input may
        // be valid and still be laid out differently from what the writer produces.
        if (!rewritten || *rewritten != *written)
            fail("a property list read back writes differently");
    }
}

void documentStore(const std::uint8_t *data, std::size_t size)
{
    const QString store = workPath(u"Opened.arbsql"_s);
    removeStore(store);
    // The input is the whole database file, so damage to pages, tables and values is all within
    // reach.
    writeFile(store, bytesOf(data, size));
    (void)PersistentStore::metadataForStoreAtPath(store);
    {
        ObjectContext context(documentModel());
        // Opening may be refused. A store that does open has to survive having its values read.
        if (context.openStore(store))
            readEverything(context);
    }
    // The context is closed at the end of the block, before its file is taken away.
    removeStore(store);
}

void chartArchive(const std::uint8_t *data, std::size_t size)
{
    // A chart's own drawables and plain archived objects, as the charts register theirs.
    ArchivableTestClasses::registerClasses();
    Drawplane layer;
    // Bytes that give no drawables stop here; the checks below are for archives that were
    // accepted.
    if (!layer.readObjectsFromData(bytesOf(data, size)))
        return;
    // Drawn small: the values read are limited before anything is drawn with them.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels, so it is filled before anything blends with them.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image goes, and drawing runs before archiving, so
        // that whatever drawing does to the objects is covered by the round trip as well.
        QPainter painter(&image);
        layer.drawObjects(painter, {}, nullptr);
    }
    const Result<QByteArray> written = layer.archive();
    if (!written)
        fail("a chart that reads does not archive", written.error());
    // A second, empty layer reads the archive, so nothing left in the first one can hide a value
    // that was not written.
    Drawplane again;
    if (const Result<void> read = again.readObjectsFromData(*written); !read)
        fail("a written chart archive does not read", read.error());
    const Result<QByteArray> rewritten = again.archive();
    // The two written archives are compared, not the input, which may differ in form from what the
    // layer writes.
    if (!rewritten || *rewritten != *written)
        fail("a chart archive read back writes differently");
}

void handheldLink(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    // The first byte chooses the protocol generation, even for the first and odd for the second;
    // the rest is the stream. The seeds begin with 0 or 1 for this reason.
    const WayfarerGeneration generation =
        data[0] % 2 ? WayfarerGeneration::Second : WayfarerGeneration::First;
    const QByteArray stream = bytesOf(data + 1, size - 1);
    // The cap of 1048576 bytes is the largest message the reader may accept, and the bounds below
    // are measured against it.
    constexpr qint64 cap = 1 << 20;
    // Reads the stream in pieces of the given sizes, starting over with the first size when the
    // list runs out, and returns the messages found. An empty list means the whole stream at once.
    // Sizes 3 and 5 cut ten bytes into 3, 5 and 2.
    const auto read = [&](const QList<qsizetype> &pieces, QString &error) {
        WayfarerFrameReader reader(generation, cap);
        QList<WayfarerMessage> messages;
        qsizetype at = 0;
        for (qsizetype piece = 0; at < stream.size(); ++piece) {
            const qsizetype length = pieces.isEmpty() ? stream.size() : pieces.at(piece % pieces.size());
            reader.append(QByteArrayView(stream).sliced(at, std::min(length, stream.size() - at)));
            // The full length is added even when the last piece was shorter; going past the end
            // just ends the loop.
            at += length;
            // After the last round at most one unfinished message, header included, should be
            // waiting, and this piece has come on top. The check stands before messages are taken
            // out, hence the piece's length in the bound.
            if (reader.bufferedBytes() > cap + WayfarerFraming::headerSize(generation) + length)
                fail("the link's reader holds more than one message may be");
            // One piece can complete several messages, so they are taken until none is ready.
            while (std::optional<WayfarerMessage> message = reader.takeMessage()) {
                if (message->data.size() > cap)
                    fail("a message longer than the cap");
                messages.append(*message);
            }
            // Once broken, a reader has no use for its bytes and must let go of them, or a long
            // stream would keep filling memory.
            if (reader.isBroken() && reader.bufferedBytes() != 0)
                fail("a broken reader keeps what it was sent");
        }
        error = reader.error();
        return messages;
    };
    QString wholeError;
    const QList<WayfarerMessage> whole = read({}, wholeError);
    // Piece sizes from the first bytes: 1 to 64.
    QList<qsizetype> pieces;
    // The sizes come from up to eight bytes of the stream itself, so the fuzzer can steer the
    // cuts: 200 gives 200 % 64 + 1 = 9. Adding one rules out a size of zero, with which the
    // reading loop would not move on.
    for (qsizetype at = 0; at < std::min<qsizetype>(stream.size(), 8); ++at)
        pieces.append(1 + (uchar(stream.at(at)) % 64));
    QString piecesError;
    const QList<WayfarerMessage> split = read(pieces, piecesError);
    // Of the errors just their presence is compared; the wording may depend on where the stream
    // was cut.
    if (whole.size() != split.size() || wholeError.isEmpty() != piecesError.isEmpty())
        fail("a message split anyhow is read differently");
    // The counts are equal by now, so one index serves both lists.
    for (qsizetype index = 0; index < whole.size(); ++index) {
        if (whole.at(index).dictionary != split.at(index).dictionary ||
            whole.at(index).data != split.at(index).data ||
            whole.at(index).hasData != split.at(index).hasData)
            fail("a message split anyhow is read differently");
    }
}

void handheldSync(const std::uint8_t *data, std::size_t size)
{
    const QString path = workPath(u"WayfarerDB.sql"_s);
    removeStore(path);
    writeFile(path, bytesOf(data, size));
    // The document is made anew for this input, so applied changes do not pile up over a run.
    std::unique_ptr<ObjectContext> document = handheldDocument();
    Result<std::unique_ptr<WayfarerDatabaseSync>> sync = WayfarerDatabaseSync::open(*document, path);
    if (sync) {
        // Every second change left out, as a user unticks them.
        for (qsizetype index = 1; index < (*sync)->changes().size(); index += 2)
            (*sync)->changes()[index].active = false;
        // The active changes are counted after the unticking and not assumed to be the rest,
        // because a change may be inactive from the start.
        qsizetype active = 0;
        for (const WayfarerChange &change : (*sync)->changes())
            active += change.active ? 1 : 0;
        const Result<WayfarerDatabaseSync::Report> report = (*sync)->processChanges();
        // Each ticked change must end in one of the two groups. With five changes active at first,
        // the loop unticks numbers 1 and 3, and applied and refused together must make 3.
        if (report && report->applied + report->refused.size() != active)
            fail("a ticked change is neither applied nor refused");
        (*sync)->close();
        // Closing the sync is expected to remove the device's copy, so the check follows the close
        // directly.
        if (QFile::exists(path))
            fail("the device's copy stays after the sync");
        // The document is saved even when processing reported an error, since changes made up to
        // that point may still be in it.
        saveHandheldDocument(*document);
    }
    removeStore(path);
}

void handheld2Sheet(const std::uint8_t *data, std::size_t size)
{
    const QString path = workPath(u"Wayfarer2DatabaseForSync"_s);
    removeStore(path);
    writeFile(path, bytesOf(data, size));
    std::unique_ptr<ObjectContext> document = handheldDocument();
    {
        // The sync lives in this block, so it is gone before the document it works on is saved for
        // the last time. Its save function holds a reference to that document as well.
        Result<std::unique_ptr<Wayfarer2DatabaseSync>> sync = Wayfarer2DatabaseSync::open(*document, path);
        if (sync) {
            // The sheet's rows: time, kind of change, entry and remark of every change.
            for (const Wayfarer2Change &change : (*sync)->changes()) {
                (void)Wayfarer2DatabaseSync::changeTypeString(change.changeType);
                // The user is shown the remark next to a refused change, so an empty one would
                // leave the refusal unexplained.
                if (change.status == Wayfarer2Change::Status::Refused && change.remark.isEmpty())
                    fail("a refused change without its reason");
            }
            (*sync)->setSaveFunction([&document] { return document->save(); });
            (void)(*sync)->sync();
        }
    }
    // This runs when opening was refused too: an input that was turned away must not have harmed
    // the document.
    saveHandheldDocument(*document);
    removeStore(path);
}

#if defined(ARBORLY_FUZZ_MESH)
void mesh3ds(const std::uint8_t *data, std::size_t size)
{
    // The importer is expected to return a mesh for any bytes, possibly an empty one, so the
    // pointer is used without a check.
    const std::unique_ptr<GLEngineMeshData> mesh = GLEngineMesh_3DSImporter(bytesOf(data, size)).import();
    const QByteArray &vertices = mesh->verticesData();
    // A triangle takes 3 vertices of 3 floats of 4 bytes, which makes 36 bytes. The normals have
    // the same layout, so both arrays must be equally long, and the loop below reads them at the
    // same offset.
    if (vertices.size() % 36 != 0 || mesh->normalData().size() != vertices.size())
        fail("the mesh is no list of triangles with a normal per vertex");
    const GLEngineCube box = mesh->boundingBox();
    for (qsizetype at = 0; at < vertices.size(); at += 12) {
        GLEngineVertex v, n;
        // The bytes are copied into a vertex because the array gives no promise about the
        // alignment a float needs.
        std::memcpy(&v, vertices.constData() + at, sizeof v);
        std::memcpy(&n, mesh->normalData().constData() + at, sizeof n);
        // The test is written as the negation of "inside", so a coordinate that is not a number
        // fails it too; asking for "outside" would let it through.
        if (!(v.x >= box.start.x && v.x <= box.end.x && v.y >= box.start.y && v.y <= box.end.y &&
              v.z >= box.start.z && v.z <= box.end.z))
            fail("a vertex lies outside the box");
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A triangle without area has no direction, so a zero normal is allowed. Other normals may
        // be off by less than a thousandth, and a length that is not a number fails, as above.
        if (!(length == 0.0f || std::abs(length - 1.0f) < 1e-3f))
            fail("a normal is neither of unit length nor zero", QString::number(double(length)));
    }
}
#endif

const std::vector<Target> &all()
{
    // The names are also the folder names of seeds and stored regressions, so renaming a target
    // means renaming its folder. The mesh target exists only in builds with the mesh code.
    static const std::vector<Target> targets
    {
        {"gedcom_import", gedcomImport}, {"gedcom_lines", gedcomLines}, {"keyed_unarchiver", keyedUnarchiver},
            {"property_list", propertyList}, {"document_store", documentStore},
            {"chart_archive", chartArchive}, {"handheld_link", handheldLink}, {"handheld_sync", handheldSync},
            {"handheld2_sheet", handheld2Sheet},
#if defined(ARBORLY_FUZZ_MESH)
            {"mesh_3ds", mesh3ds},
#endif
    };
    return targets;
}

const Target *named(const QString &name)
{
    // The comparison is exact, case included, and an unknown name gives null.
    for (const Target &target : all()) {
        if (name == QLatin1String(target.name))
            return &target;
    }
    return nullptr;
}

void initialize(int *argc, char ***argv)
{
    if (!home().isValid())
        fail("no temporary home");
    // An empty name makes this the work folder itself, which writeFile() does not create on its
    // own.
    QDir().mkpath(workPath({}));
    // A process that already has an application keeps it, together with its environment.
    if (!QCoreApplication::instance()) {
        const QByteArray root = home().path().toUtf8();
        // Home and settings folders point into the temporary folder, so a run neither reads nor
        // changes the user's own files. The variables, like the offscreen platform that needs no
        // display, are set before the application is built because Qt reads them while starting.
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application lasts until the process ends and keeps a reference to argc, so the
        // caller's argc and argv have to live as long.
        static QGuiApplication application(*argc, *argv);
        QCoreApplication::setApplicationName(u"Arborly"_s);
    }
    // The date formats are shared by the whole process, so they are set once here, before any
    // input with dates is read.
    DateParser::setStandardDateFormats();
    (void)documentModel();
    // Qt's font engine keeps every font face it loads for the rest of the process, where the leak
    // check does not find it: loaded here, before the first input, so that the check of an input
    // (which the fuzzer turns off for good after one report) counts only what the input leaked.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Regular and bold, each upright and italic, are four faces. Text has to be drawn with each of
    // them, since choosing a font alone does not load it.
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            QFont font = painter.font();
            font.setBold(bold);
            font.setItalic(italic);
            painter.setFont(font);
            painter.drawText(QPointF(0, 12), u"Ab"_s);
        }
    }
}

namespace {

void writeSeed(const QString &folder, const char *target, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + u'/' + QLatin1String(target);
    // The target's folder is made on demand, and a seed of the same name from an earlier run is
    // overwritten.
    QDir().mkpath(path);
    writeFile(path + u'/' + name, bytes);
}

QVariantMap sampleValues()
{
    // The map has text beyond ASCII, a negative integer, a fraction, a truth value, a date, raw
    // bytes and nested containers, so both formats have to write each of these. The byte array is
    // given its length, because its first byte is zero and would otherwise end it.
    return {{u"name"_s, u"Zoë Ångström"_s},
            {u"count"_s, qint64(-42)},
            {u"ratio"_s, 0.25},
            {u"flag"_s, true},
            {u"when"_s, QDateTime::fromString(u"1850-01-01T00:00:00Z"_s, Qt::ISODate)},
            {u"data"_s, QByteArray("\x00\xff", 2)},
            {u"list"_s, QVariantList{1, u"two"_s, QVariantMap{{u"three"_s, 3}}}}};
}

// The family and its two members refer to each other in both directions, and the note goes on both
// on a new line and on the same one. The second space after CONC belongs to the text. The literals
// break in the middle of GEDCOM lines, so the line ends are just those written as \n.
const QByteArray sampleGedcom =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Zoë /Berg/\n1 SEX F\n1 BIRT\n2 DATE 1 JAN "
    "1850\n2 PLAC Köln\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Jan /Berg/\n1 FAMS @F1@\n0 @F1@ "
    "FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 DATE ABT 1870\n0 @N1@ NOTE a note\n1 CONT "
    "that goes on\n1 CONC  and on\n0 @S1@ SOUR\n1 TITL Register\n0 TRLR\n";

// The tree changed by SQL as another program (or a damaged disk) could: each file is one fault
// the store once met badly.
bool writeHostileDocuments(const QString &folder, const QByteArray &tree)
{
    // Entity numbers are taken from the model, so the statements still fit when the model is
    // renumbered.
    const QString person = QString::number(documentModel()->entity(u"Person"_s)->number());
    // Picks the lowest key among the rows of the person entity itself. With entity number 7, the
    // first statement sets the key of the row found by SELECT MIN(Z_PK) with Z_ENT = 7 to -5.
    const QString firstPerson = u"(SELECT MIN(Z_PK) FROM ZBASEOBJECT WHERE Z_ENT = %1)"_s.arg(person);
    // Each entry is a file name and one statement run on a fresh copy of the tree.
    // 9223372036854775807 is the largest 64-bit integer, so a key counted on from it would
    // overflow. The last statement sets a column to itself; that file's real change is made
    // through the metadata further down.
    const struct {
        const char *name;
        QString sql;
    } hostile[] = {
        {"negative-key.arbsql", u"UPDATE ZBASEOBJECT SET Z_PK = -5 WHERE Z_PK = %1"_s.arg(firstPerson)},
        {"largest-key.arbsql",
         u"UPDATE ZBASEOBJECT SET Z_PK = 9223372036854775807 WHERE Z_PK = %1"_s.arg(firstPerson)},
        {"far-key.arbsql", u"UPDATE ZBASEOBJECT SET Z_PK = 2000000000 WHERE Z_PK = %1"_s.arg(firstPerson)},
        {"largest-highest-key.arbsql", u"UPDATE Z_PRIMARYKEY SET Z_MAX = 9223372036854775807"_s},
        {"trigger.arbsql",
         u"CREATE TRIGGER wipe AFTER UPDATE ON ZBASEOBJECT BEGIN DELETE FROM ZBASEOBJECT; END"_s},
        {"view.arbsql", u"CREATE VIEW everyone AS SELECT * FROM ZBASEOBJECT"_s},
        {"unknown-table.arbsql", u"CREATE TABLE ZPAYLOAD (x)"_s},
        {"wrong-count.arbsql", u"UPDATE ARB_ENTITYCOUNTS SET Z_COUNT = 0 WHERE Z_ENT = %1"_s.arg(person)},
        {"negative-count.arbsql", u"UPDATE ARB_ENTITYCOUNTS SET Z_COUNT = -3"_s},
        {"text-data-version.arbsql", u"UPDATE Z_METADATA SET Z_UUID = Z_UUID"_s},
    };
    const QString path = workPath(u"Hostile.arbsql"_s);
    for (const auto &document : hostile) {
        removeStore(path);
        writeFile(path, tree);
        sqlite3 *db = nullptr;
        // The steps stop at the first failure. The checkpoint moves the write-ahead log into the
        // main file and the change of journal mode does away with the log, so the one file read
        // afterwards holds everything.
        const bool changed =
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, document.sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr) == SQLITE_OK;
        // The message belongs to the connection and has to be printed before that is closed. A
        // handle exists even when opening failed, so it is closed in either case.
        if (!changed)
            std::fprintf(stderr, "hostile seed %s: %s\n", document.name, sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        if (!changed)
            return false;
        // This fault sits inside the stored metadata, which plain SQL cannot easily change, so the
        // entry is replaced with a text through the store's own functions.
        if (QLatin1String(document.name) == QLatin1String("text-data-version.arbsql")) {
            Result<QVariantMap> metadata = PersistentStore::metadataForStoreAtPath(path);
            if (!metadata)
                return false;
            metadata->insert(u"DataVersion"_s, u"nine"_s);
            if (!PersistentStore::setMetadataForStoreAtPath(path, *metadata))
                return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        writeSeed(folder, "document_store", QLatin1String(document.name), file.readAll());
    }
    // Two pictures, each shown in the other, as an import or another program may leave them.
    removeStore(path);
    {
        // This store is built from nothing through the model, and the block closes it before
        // SQLite opens the file again below.
        ObjectContext context(documentModel());
        if (!context.openStore(path))
            return false;
        auto *wedding = dynamic_cast<MediaPicture *>(*context.insertNewObject(u"MediaPicture"_s));
        auto *album = dynamic_cast<MediaPicture *>(*context.insertNewObject(u"MediaPicture"_s));
        if (!wedding || !album)
            return false;
        wedding->setTitle(u"Wedding"_s);
        album->setTitle(u"Album"_s);
        // Both directions are added, so a walk that follows shown media without remembering where
        // it has been would go round for ever. readEverything() takes that walk when it asks for
        // descriptions.
        album->addMedia(wedding);
        wedding->addMedia(album);
        if (!context.save())
            return false;
    }
    {
        sqlite3 *db = nullptr;
        // The store is opened here just to fold its log into the main file, so that the copy read
        // next is complete.
        if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr);
        sqlite3_close(db);
        QFile cycle(path);
        if (!cycle.open(QIODevice::ReadOnly))
            return false;
        writeSeed(folder, "document_store", u"media-cycle.arbsql"_s, cycle.readAll());
    }
    // A damaged page: the tree with its objects' first page overwritten.
    QByteArray damaged = tree;
    // Bytes 8192 to 12287, the third block of 4096, are overwritten, and the length stays the
    // same. The file has to be longer than 12288 bytes for this; a shorter tree is written
    // unchanged.
    if (damaged.size() > 3 * 4096)
        damaged.replace(2 * 4096, 4096, QByteArray(4096, '\xA5'));
    writeSeed(folder, "document_store", u"damaged-page.arbsql"_s, damaged);
    removeStore(path);
    return true;
}

} // namespace

namespace {

// The handheld inputs: framed messages of both generations, and device copies of the small
// document with changes of every kind logged on them.
bool writeHandheldSeeds(const QString &folder)
{
    const QVariantMap info = {{u"WayfarerVersion"_s, u"1.0"_s},
                              {u"AvailableTrees"_s, QStringList{u"Tree"_s}}};
    const QVariantMap write = {{u"Command"_s, u"WriteDatabase"_s}, {u"Name"_s, u"Tree"_s}};
    // The leading zero byte is the one handheldLink() reads as the generation. Two messages follow
    // each other, so the reader also has to find where the first ends. In this generation the
    // database travels inside the dictionary.
    writeSeed(folder, "handheld_link", u"first.bin"_s,
              '\0' + WayfarerFraming::encodeMessage(WayfarerGeneration::First, info) +
                  WayfarerFraming::encodeMessage(WayfarerGeneration::First,
                                                 {{u"Command"_s, u"WriteDatabase"_s},
                                                  {u"DatabaseData"_s, QByteArray("SQLite format 3")}}));
    // Here the 300 bytes are passed beside the dictionary and not in it, which makes the message
    // carry data of its own.
    writeSeed(folder, "handheld_link", u"second.bin"_s,
              '\1' + WayfarerFraming::encodeMessage(WayfarerGeneration::Second, info) +
                  WayfarerFraming::encodeMessage(WayfarerGeneration::Second, write, QByteArray(300, 's')));
    // The byte for the second generation is followed by 32 more: blanks, with a minus sign in the
    // sixteenth place.
    writeSeed(folder, "handheld_link", u"hostile.bin"_s,
              "\1" + QByteArray(15, ' ') + "-" + QByteArray(16, ' '));

    // One document serves both creators below; they read from it, and the edits are made on the
    // files they produce.
    std::unique_ptr<ObjectContext> document = handheldDocument();
    {
        WayfarerDatabaseCreator creator(*document);
        const Result<QByteArray> database = creator.generateSQLiteDatabaseForWayfarerVersion(u"1.0"_s);
        if (!database)
            return false;
        const QString path = workPath(u"Seed.sql"_s);
        removeStore(path);
        writeFile(path, *database);
        sqlite3 *device = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &device) != SQLITE_OK)
            return false;
        // A new person with an event, a renamed person, a family without its man, a note, deletes of
        // an event and of a source's address, a table the desktop has not.
        const char *edits =
            "INSERT INTO Persons (id, firstName, lastName, isFemale) VALUES (100, 'Wanda', 'O''Way', 1);"
            "INSERT INTO PersonEvents (id, personID, type, date) VALUES (100, 100, 5, '2 FEB 2020');"
            "UPDATE Persons SET firstName = 'Renamed' WHERE id = 0;"
            "UPDATE Families SET manID = -1 WHERE id = 0;"
            "INSERT INTO Notes (id, objectID, tableName, content) VALUES (100, 1, 'Persons', 'n');"
            "INSERT INTO Changes (type, tableName, objID) VALUES (1, 'Persons', 100);"
            "INSERT INTO Changes (type, tableName, objID) VALUES (1, 'PersonEvents', 100);"
            "INSERT INTO Changes (type, tableName, objID, coreDataID) SELECT 0, 'Persons', 0, coreDataID "
            "FROM Persons WHERE id = 0;"
            "INSERT INTO Changes (type, tableName, objID, coreDataID) SELECT 0, 'Families', 0, "
            "coreDataID FROM Families WHERE id = 0;"
            "INSERT INTO Changes (type, tableName, objID) VALUES (1, 'Notes', 100);"
            "INSERT INTO Changes (type, tableName, objID, coreDataID) SELECT 2, 'PersonEvents', id, "
            "coreDataID FROM PersonEvents WHERE id = 1;"
            "INSERT INTO Changes (type, tableName, objID, coreDataID) VALUES (2, 'Sources', 1, 'x');"
            "INSERT INTO Changes (type, tableName, objID, coreDataID) SELECT 2, 'Persons', 1, "
            "coreDataID FROM Families WHERE id = 1;";
        // SQLite stops at the first statement that fails, so one misnamed column makes the whole
        // seed fail. In the Changes table the edits use type 1 for new rows, 0 for altered and 2
        // for deleted ones. The last entry pairs a person's row with the identifier of a family,
        // so that the sync meets a mismatch.
        const bool edited = sqlite3_exec(device, edits, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(device);
        QFile file(path);
        if (!edited || !file.open(QIODevice::ReadOnly))
            return false;
        writeSeed(folder, "handheld_sync", u"changes.sql"_s, file.readAll());
        // The file is closed before it is removed, as some systems refuse to delete an open one.
        file.close();
        removeStore(path);
    }
    {
        Wayfarer2DatabaseCreator creator(*document);
        const Result<QByteArray> store = creator.generateSQLiteDatabaseForWayfarerVersion(u"2.1"_s);
        if (!store)
            return false;
        const QString path = workPath(u"Seed2"_s);
        removeStore(path);
        writeFile(path, *store);
        {
            // The device store is open within this block alone, so its changes are in the file by
            // the time it is read.
            Result<std::unique_ptr<ObjectContext>> device = Wayfarer2Store::openExistingStore(path);
            if (!device)
                return false;
            Result<QList<ManagedObject *>> persons =
                (*device)->executeFetchRequest(FetchRequest(u"Person"_s));
            // Two persons are needed, one to be renamed and one to be logged as deleted.
            if (!persons || persons->size() < 2)
                return false;
            // A fixed time gives the logged changes the same moment in each run.
            const QDateTime time = QDateTime::fromString(u"2020-02-02T10:00:00Z"_s, Qt::ISODate);
            // Adds one entry to the device's change log. The type is added to the time in seconds,
            // which keeps the entries apart and in order: type 0 falls on 10:00:00 and type 2 on
            // 10:00:02. The object is named by both its desktop and its device identifier.
            const auto log = [&](int type, ManagedObject *object, const QString &keys) {
                Result<ManagedObject *> change = (*device)->insertNewObject(u"DatabaseChange"_s);
                if (!change)
                    return;
                (void)(*change)->setValueForKey(u"time"_s, time.addSecs(type));
                (void)(*change)->setValueForKey(u"changeType"_s, type);
                (void)(*change)->setValueForKey(u"affectedClassName"_s, object->entity()->name());
                (void)(*change)->setValueForKey(u"arbObjectID"_s,
                                                object->stringForKey(u"objectIDinARBDatabase"_s));
                (void)(*change)->setValueForKey(u"wyfObjectID"_s, object->objectIDString());
                (void)(*change)->setValueForKey(u"changedKeys"_s, keys);
            };
            (void)persons->at(0)->setValueForKey(u"firstName"_s, u"Renamed"_s);
            // The entry names the key that was changed just before, so the log and the stored
            // value agree.
            log(0, persons->at(0), u"firstName"_s);
            // The deletion is only logged; the person's row stays in the device store.
            log(2, persons->at(1), {});
            if (!(*device)->save())
                return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        writeSeed(folder, "handheld2_sheet", u"changes.store"_s, file.readAll());
        file.close();
        removeStore(path);
    }
    return true;
}

} // namespace

bool writeSeeds(const QString &folder)
{
    // The handheld seeds need the work folder and the model, so initialize() has to come before
    // this function. The first failure ends the writing with false and leaves the files made so
    // far.
    if (!writeHandheldSeeds(folder))
        return false;
    // The same sample is stored as a plain property list and as a keyed archive, in both formats,
    // so both readers start from valid input of each.
    for (const PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        const char *suffix = format == PropertyList::Format::Binary ? "binary" : "xml";
        writeSeed(folder, "property_list", QLatin1String(suffix) + u".plist"_s,
                  PropertyList::toData(sampleValues(), format));
        writeSeed(folder, "keyed_unarchiver", QLatin1String(suffix) + u".archive"_s,
                  KeyedArchiver::archivedDataWithRootObject(sampleValues(), format));
    }
    const QString gedcom = QString::fromUtf8(sampleGedcom);
    writeSeed(folder, "gedcom_import", u"utf8.ged"_s, sampleGedcom);
    writeSeed(folder, "gedcom_lines", u"utf8.ged"_s, sampleGedcom);
    for (const auto &[name, encoding] : {std::pair{"utf16le.ged", QStringConverter::Utf16LE},
                                         std::pair{"utf16be.ged", QStringConverter::Utf16BE}}) {
        // The encoder writes a byte order mark first, from which a reader can tell the two byte
        // orders apart.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        // The header's character set is changed to match the new encoding. The replacement works
        // on a copy, because the second round needs the text as it was.
        const QByteArray bytes = encoder(QString(gedcom).replace(u"UTF-8"_s, u"UNICODE"_s));
        writeSeed(folder, "gedcom_import", QLatin1String(name), bytes);
        writeSeed(folder, "gedcom_lines", QLatin1String(name), bytes);
    }
    // ANSEL puts an accent's byte before the letter it belongs to. The literal is split behind
    // \xf0 because the "c" that follows would otherwise be read as another digit of the escape.
    const QByteArray ansel = "0 HEAD\r\n1 CHAR ANSEL\r\n0 @I1@ INDI\r\n1 NAME Fran\xf0"
                             "cois /M\xe8"
                             "uller/\r\n0 TRLR\r\n";
    writeSeed(folder, "gedcom_import", u"ansel.ged"_s, ansel);
    writeSeed(folder, "gedcom_lines", u"ansel.ged"_s, ansel);

    // A chart of every kind of drawable, a connection line between two of them.
    {
        Drawplane layer;
        auto person = GraphicsBaseObject::create<GraphicsFramedTextBox>(&layer);
        person->setPropertyValue(u"attributedString"_s, AttributedString::value(u"<b>Anna</b> Berg"_s));
        layer.addGraphicsObject(person);
        auto bubble = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
        // The box is moved away from the first drawable, so the connection line between them has
        // some length.
        bubble->moveObjectTo({300, 0});
        layer.addGraphicsObject(bubble);
        auto connection = GraphicsBaseObject::create<GraphicsConnectionLine>(&layer);
        // The line refers to drawables that stand in the same layer on their own, so the archive
        // has to restore references and not copies.
        connection->setOriginObject(person);
        connection->setDestionationObject(bubble);
        layer.addGraphicsObject(connection);
        layer.addGraphicsObject(GraphicsBaseObject::create<GraphicsLine>(&layer));
        layer.addGraphicsObject(GraphicsBaseObject::create<GraphicsText>(&layer));
        // A picture among a drawable's properties and a plain object that two drawables share.
        ArchivableTestClasses::registerClasses();
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(QColor(200, 120, 40, 180));
        const QByteArray png = PngWriter::pngData(picture);
        // Both boxes made below hold this one record, so reading the archive back must cope with
        // an object that is reached twice.
        auto record = std::make_shared<ArchivableTestClasses::PictureRecord>();
        record->caption = u"Anna"_s;
        record->png = png;
        for (int i = 0; i < 2; ++i) {
            auto box = GraphicsBaseObject::create<ArchivableTestClasses::RecordBox>(&layer);
            // The two boxes stand at x 0 and x 120, below the other drawables.
            box->moveObjectTo({i * 120.0, 200});
            box->setPropertyValue(u"picture"_s, png);
            box->record = record;
            layer.addGraphicsObject(box);
        }
        const Result<QByteArray> chart = layer.archive();
        // The chart is built by this code and not read from input, so one that does not archive
        // ends the seed writing.
        if (!chart)
            return false;
        writeSeed(folder, "chart_archive", u"chart.plist"_s, *chart);
    }

#if defined(ARBORLY_FUZZ_MESH)
    // Our models, and one cut short inside its face list.
    for (const QString &name : GLEngineModels::names())
        writeSeed(folder, "mesh_3ds", name + u".3ds"_s, GLEngineModels::file(name));
    const QByteArray sphere = GLEngineModels::file(u"Sphere"_s);
    // Leaving off the last 100 bytes makes the file's stated sizes promise more than is there.
    writeSeed(folder, "mesh_3ds", u"cut.3ds"_s, sphere.left(sphere.size() - 100));
#endif

    // A small generated tree, saved and checkpointed into one file.
    const QString store = workPath(u"Seed.arbsql"_s);
    removeStore(store);
    {
        ObjectContext context(documentModel());
        // The generator gets the same arguments as for the handheld template, so both start from
        // the same small tree.
        if (!context.openStore(store) || !TreeGenerator::generate(context, {12, 7}) || !context.save())
            return false;
    }
    QFile file(store);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // These bytes are the seed itself and also the base for the damaged documents, each of which
    // is made from an untouched copy.
    const QByteArray tree = file.readAll();
    file.close();
    writeSeed(folder, "document_store", u"tree.arbsql"_s, tree);
    removeStore(store);
    return writeHostileDocuments(folder, tree);
}

} // namespace FuzzTargets
