#pragma once
// A person's box in the 3D tree: it glides towards the target position a layout gives it, grows or
// shrinks towards its target scale (bookmarks, hover, focus) and fades towards its colour, once it
// is visible. Created by the object graph, owned by the view's mesh object list; the arrays point at
// nodes and boxes the view owns.

#include "gl/tree/views/VirtualTree_ConnectionPointProtocol.h"

#include <memory>
#include <vector>

class GLEngineTexture;
class Person;
class VirtualTree_3DView;
class VirtualTree_Node;

class VirtualTree_Person final : public VirtualTree_ConnectionPointProtocol {
public:
    // Invisible, to be aligned, generation 0, black and transparent until resetColor, with its mesh
    // built; it joins the super box's sub boxes and starts at the super box's target (the origin
    // without one).
    VirtualTree_Person(VirtualTree_3DView *view, Person *person, VirtualTree_Person *superBox);
    ~VirtualTree_Person() override;

    Person *person() const { return m_person; }
    VirtualTree_3DView *treeView() const { return m_treeView; }
    const std::vector<VirtualTree_Node *> &nodesAsParent() const { return m_nodesAsParent; }
    const std::vector<VirtualTree_Node *> &nodesAsChild() const { return m_nodesAsChild; }
    const std::vector<VirtualTree_Person *> &subBoxes() const { return m_subBoxes; }
    VirtualTree_Person *superBox() const { return m_superBox; }
    bool highlighted() const { return m_highlighted; }
    bool subHighlighted() const { return m_subHighlighted; }
    bool focused() const { return m_focused; }
    int generation() const { return m_generation; }
    bool shouldBeAlignedAndMadeVisible() const { return m_shouldBeAlignedAndMadeVisible; }
    GLEngineColor personColor() const { return m_personColor; }
    const std::shared_ptr<GLEngineTexture> &textureForPersonPicture() const
    {
        return m_textureForPersonPicture;
    }
    GLEngineVertex size() const { return m_size; }

    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    void setSubHighlighted(bool subHighlighted) { m_subHighlighted = subHighlighted; }
    void setFocused(bool focused) { m_focused = focused; }
    void setGeneration(int generation) { m_generation = generation; }
    void setShouldBeAlignedAndMadeVisible(bool value) { m_shouldBeAlignedAndMadeVisible = value; }

    GLEngineVertex *targetPosition() { return &m_targetPosition; }
    const GLEngineVertex *targetPosition() const { return &m_targetPosition; }
    void setTargetPosition(const GLEngineVertex *position) { m_targetPosition = *position; }

    void addNodeAsParent(VirtualTree_Node *node) { m_nodesAsParent.push_back(node); }
    void addNodeAsChild(VirtualTree_Node *node) { m_nodesAsChild.push_back(node); }
    void addSubBox(VirtualTree_Person *box) { m_subBoxes.push_back(box); }
    // Moves the targets of this box and of every box below it (current positions stay).
    void moveObjectsAndSubBoxesBy(const GLEngineVertex *offset);
    // The current position ± half the size (scale not applied).
    GLEngineCube boundingBox() const;

    void resetColor();
    // The box's mesh anew from the shared mesh data (and its picture when pictures are shown):
    // it then fades in and grows back from nothing.
    void resetMesh();

    GLEngineVertex connectionPointForConnectionType(int type, GLEngineVertex fromPoint) const override;
    bool isHighlightedForConnections() const override { return m_highlighted || m_subHighlighted; }
    void handle(float seconds) override;

private:
    VirtualTree_3DView *m_treeView;
    Person *m_person;
    std::vector<VirtualTree_Node *> m_nodesAsParent;
    std::vector<VirtualTree_Node *> m_nodesAsChild;
    VirtualTree_Person *m_superBox;
    std::vector<VirtualTree_Person *> m_subBoxes;
    GLEngineColor m_personColor;
    const bool *m_enlargeBookmarkedPersons;
    bool m_highlighted = false;
    bool m_subHighlighted = false;
    bool m_focused = false;
    bool m_shouldBeAlignedAndMadeVisible = true;
    int m_generation = 0;
    std::shared_ptr<GLEngineTexture> m_textureForPersonPicture;
    GLEngineVertex m_size{1.0f, 1.0f, 1.0f};
    GLEngineVertex m_targetPosition;
};
