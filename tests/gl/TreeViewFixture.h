#pragma once
// A document and a 3D tree view over it (not shown), its host holding the settings.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "tests/gl/TreeTestScene.h"
#include "tests/support/DocumentFixture.h"

#include <memory>

class TreeViewFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        host.context = &context();
        view = std::make_unique<VirtualTree_3DView>();
        view->setHostSubViewController(&host);
    }
    void TearDown() override
    {
        view.reset();
        DocumentFixture::TearDown();
    }

    TreeTestHost host;
    std::unique_ptr<VirtualTree_3DView> view;
};
