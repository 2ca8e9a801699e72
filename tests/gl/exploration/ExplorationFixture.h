#pragma once
// A document of our own and an exploration view over it, shown under Xvfb (its cards make their
// textures in its context) and ticked only by the test, on a clock of the test.

#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewConnectionLine.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/ExplorationViewPersonRow.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Person.h"
#include "tests/support/DocumentFixture.h"
#include "tests/support/WidgetTestHelpers.h"

#include <memory>

class ExplorationFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // What the program registers at start: date formats and the event icons.
        if (DateParser::dateFormats().isEmpty())
            DateParser::setStandardDateFormats();
        Event::addStandardEventInfos();
        view = std::make_unique<ExplorationView>();
        view->resize(400, 300);
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(view.get()));
        view->stopRendering();
        view->setClock([this] { return now; });
        view->makeCurrent();
    }
    void TearDown() override
    {
        view.reset();
        DocumentFixture::TearDown();
    }
    ExplorationViewPerson *card(const Person *person) const { return view->findViewPersonForPerson(person); }
    int rowOf(const Person *person) const
    {
        ExplorationViewPerson *shown = card(person);
        return shown ? view->indexOfRow(shown->row()) : -1;
    }
    // The names of a row's cards from left to right.
    QStringList rowNames(int index) const
    {
        QStringList names;
        for (const auto &shown : view->personRows().at(std::size_t(index))->explorationViewPersons())
            names.append(shown->person()->firstName());
        return names;
    }
    // Ticks the view's own frame step n times by dt.
    void tick(float dt, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            view->handle(dt);
    }

    double now = 1000.0;
    std::unique_ptr<ExplorationView> view;
};
