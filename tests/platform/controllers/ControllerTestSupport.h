#pragma once
// What the controller tests share: a context on the test genealogy model with a way to make
// named persons.

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/platform/store/GenealogyModel.h"
#include "tests/platform/store/TestObject.h" // readable texts in failure messages

class ControllerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(genealogyModel()); }

    ManagedObject *person(const char *first, const char *last)
    {
        ManagedObject *object = insert(context, str("Person"));
        set(object, str("firstName"), str(first));
        set(object, str("lastName"), str(last));
        return object;
    }

    ObjectContext context{genealogyModel()};
};
