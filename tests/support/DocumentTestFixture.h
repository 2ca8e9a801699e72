#pragma once
// The fixture of every test that works on a document: the document model "MyDocument" with the
// model's classes (loaded once per process), a private folder, and an object context over a new
// SQLite file in it. The "nameFormat" setting, which the model's names follow, is removed before
// and after each test, so that a test failing halfway leaves nothing to the tests after it.
// Fixtures of a folder derive from it and add their builders.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ObjectContext;
class ObjectModel;

class DocumentTestFixture : public testing::Test {
public:
    // The model, loaded once; nullptr, with a test failure, when it cannot be loaded.
    static std::shared_ptr<const ObjectModel> documentModel();
    // A context on the store file at path (created when missing); nullptr, with a test failure,
    // when the file cannot be opened.
    static std::unique_ptr<ObjectContext> openStoreAtPath(const QString &path);

protected:
    DocumentTestFixture();
    ~DocumentTestFixture() override;

    void SetUp() override;
    void TearDown() override;

    ObjectContext &context() { return *m_context; }
    QString documentPath(const QString &fileName = QStringLiteral("Document.arbsql")) const;
    // Another context on the file of that name in the folder: another document, or the same file
    // read back after a save.
    std::unique_ptr<ObjectContext> openDocument(const QString &fileName) const;

    QTemporaryDir m_folder;
    std::unique_ptr<ObjectContext> m_context;
};
