#pragma once
// Fuzz targets: each takes any bytes, runs one reader of outside input over them and aborts when
// the reader breaks a promise of its own (besides crashing, which the sanitizers catch). libFuzzer
// runs them through FuzzMain.cpp (scripts/fuzz); the regression test replays the inputs under
// tests/fuzz/regressions/<target>/ in every build.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FuzzTargets {

using Run = void (*)(const std::uint8_t *data, std::size_t size);

struct Target {
    const char *name; // as scripts/fuzz and the regression folders name it
    Run run;
};

// GEDCOM bytes imported into a new temporary document, which is then saved.
void gedcomImport(const std::uint8_t *data, std::size_t size);
// GEDCOM bytes decoded whole and in parts (which must agree), and built into a line tree.
void gedcomLines(const std::uint8_t *data, std::size_t size);
// A keyed archive read with every registered class allowed.
void keyedUnarchiver(const std::uint8_t *data, std::size_t size);
// A property list read; what reads is written and read again to the same value.
void propertyList(const std::uint8_t *data, std::size_t size);
// The bytes as a document file: opened, its metadata read, every object fetched and read.
void documentStore(const std::uint8_t *data, std::size_t size);

// A chart archive read into a layer; what reads is drawn, archived and read again to the same archive.
void chartArchive(const std::uint8_t *data, std::size_t size);

// The handheld link's receiver: the first byte chooses the generation, the rest arrives once whole
// and once in pieces whose sizes the bytes choose; both give the same messages, and nothing past
// the cap is held.
void handheldLink(const std::uint8_t *data, std::size_t size);
// The bytes as a first-generation device database: its changes listed and applied to a small
// document, which then saves.
void handheldSync(const std::uint8_t *data, std::size_t size);
// The bytes as a second-generation device store: the sheet's list of its changes made, the changes
// applied to a small document, which then saves.
void handheld2Sheet(const std::uint8_t *data, std::size_t size);

#if defined(ARBORLY_FUZZ_MESH)
// A 3D Studio file read into mesh data: a triangle list whose normals are unit length or zero and
// whose box holds every vertex.
void mesh3ds(const std::uint8_t *data, std::size_t size);
#endif

const std::vector<Target> &all();
const Target *named(const QString &name);

// Once per process, before the first input: an isolated home for settings and temporary files,
// and the application object the readers need.
void initialize(int *argc, char ***argv);

// Writes a seed input per target into folder/<target>/ (inputs made in code: a document store, a
// keyed archive, plists, GEDCOM in several character sets); the scripts add the files of tests/data.
bool writeSeeds(const QString &folder);

} // namespace FuzzTargets
