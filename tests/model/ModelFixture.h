#pragma once
// A context on the document model "MyDocument" over a fresh SQLite file in a temporary folder,
// with the model classes registered. The name-format setting is removed before and after each
// test, so every test starts under format 0.

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class Family;
class Person;

class ModelFixture : public testing::Test {
public:
    // The model loaded once per process.
    static std::shared_ptr<ObjectModel> documentModel();

protected:
    void SetUp() override;
    void TearDown() override;

    ObjectContext &context() { return *m_context; }
    QString storePath() const;
    // A second context on the same file (after a save), for reading back what was written.
    std::unique_ptr<ObjectContext> reopen() const;

    Person *newPerson();
    Family *newFamily();
    ManagedObject *insert(const QString &entityName);

    // nullopt removes the setting.
    static void setNameFormat(std::optional<int> format);
    // Ends the event-loop turn: pending changes are processed and the undo group closes.
    static void endTurn();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ObjectContext> m_context;
};
