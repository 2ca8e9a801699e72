#pragma once
// The layout as the 3D tree view runs it: the view's settings, stop flag, locks and tree observer
// seen through the layout's scene interface. One per view, holding the view's depth maps.

#include "gl/tree/VirtualTree_Layout.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Node.h"
#include "gl/tree/views/VirtualTree_Person.h"

#include <utility>

// What the layout sees of the view; its depth maps belong to this view.
class VirtualTree_3DViewLayout final {
public:
    explicit VirtualTree_3DViewLayout(VirtualTree_3DView &view) : m_view(view), m_layout(*this) {}

    bool stopRequested() const { return m_view.forceAlignmentThreadToStop(); }
    float parentsDistance() const { return m_view.parentsDistance(); }
    float childsDistance() const { return m_view.childsDistance(); }
    int alignmentMode() const { return m_view.alignmentMode(); }
    template <typename F> void changeScene(F &&change) { m_view.changeSceneLocked(std::forward<F>(change)); }
    void willAlignTree(std::size_t index)
    {
        if (const auto &observer = m_view.alignmentTreeObserver())
            observer(index);
    }
    VirtualTree_Layout<VirtualTree_3DViewLayout, VirtualTree_Person, VirtualTree_Node> &layout()
    {
        return m_layout;
    }

private:
    VirtualTree_3DView &m_view;
    VirtualTree_Layout<VirtualTree_3DViewLayout, VirtualTree_Person, VirtualTree_Node> m_layout;
};
