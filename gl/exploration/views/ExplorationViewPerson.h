#pragma once
// One card of the exploration view: a 50 × 50 square with the person's picture (or the man's or
// woman's image tinted in the person's colour), the name below it, rings for the start and the
// selected card, a marker for relatives not shown, the label swatch and, on the selected card of a
// view with a plus action, the plus button. It glides to its target, fades in when new, grows and
// sways while the pointer is over it and blends its colour towards its setting's colour. It follows
// its person's name, gender and label by itself.
//
// The card belongs to its view (shared by the view's rows and lists); it holds its textures from
// the view's cache and gives them back in deleteTextures.

#include "gl/exploration/views/ExplorationView.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <memory>

class ExplorationViewPersonRow;
class GLEngineString;
class ObjectContext;
class GLEngineTexture;
class Person;
class QImage;

class ExplorationViewPerson final : public std::enable_shared_from_this<ExplorationViewPerson> {
public:
    ExplorationViewPerson(Person *person, QPointF position, ExplorationView *hostExplorationView);
    ~ExplorationViewPerson();
    ExplorationViewPerson(const ExplorationViewPerson &) = delete;
    ExplorationViewPerson &operator=(const ExplorationViewPerson &) = delete;

    Person *person() const { return m_person; }
    ExplorationView *hostExplorationView() const { return m_host.data(); }

    // Look.
    // Makes the name string and every texture again, with the view's context current.
    void generateProperties();
    // The person's best picture for a card: drawn into a transparent 128 × 128 image under a shadow;
    // null without a picture.
    QImage generatePersonImage() const;
    // Gives the card's own textures back to the cache and lets go of all of them and of the name.
    void deleteTextures();
    // The name, gender or label of the person changed.
    void personDidChange();

    void handlePerson(float seconds);
    // Draws the card unless it lies outside the clip rectangle (layout coordinates) or is still
    // fully transparent; either way the GL state it leaves is that of a draw.
    void drawPerson(const QRectF &clipRect);
    // The rectangle (layout coordinates) that holds everything the card draws, turned or not.
    QRectF drawnBounds() const;

    // Input.
    bool checkPointInPerson(QPointF point) const;
    // The rectangle of the plus button around (current − 26, current − 26); empty without its texture.
    QRectF plusButtonRect() const;
    // A single press at the point, with the right button or not: selects with selection on (handled),
    // then fires the plus action when the press hit the plus button of the selected card or was a
    // right press.
    bool handleMouseDown(QPointF point, bool rightButton);
    bool handleDoubleMouseDown(QPointF point);

    QPointF topConnectionPoint() const;
    QPointF bottomConnectionPoint() const;
    float alpha() const { return m_alpha; }
    void setAlpha(float alpha) { m_alpha = alpha; }
    // The colour drawn now; invalid until the first tick.
    QColor personColor() const { return m_currentPersonColor; }
    QSizeF size() const { return m_size; }
    float personMagnification() const { return m_personMagnification; }
    float startPersonIconRotation() const { return m_startPersonIconRotation; }

    // Generation (ExplorationView_Generation.cpp).
    void generateConnectedPersons(bool limited, int levelUp, int levelDown);
    static float depthFactorForLevelUp(float levelUp, float levelDown);
    void setExplorationViewPersonRow(ExplorationViewPersonRow *row);
    ExplorationViewPersonRow *row() const { return m_row; }
    // The row went with the card still in it.
    void rowDidGo() { m_row = nullptr; }
    float yPositionInRow() const { return m_yPositionInRow; }
    void setYPositionInRow(float key) { m_yPositionInRow = key; }
    bool needsGenerationOfDependandPersons() const { return m_needsGenerationOfDependandPersons; }
    void setNeedsGenerationOfDependandPersons(bool needs) { m_needsGenerationOfDependandPersons = needs; }
    bool furtherPersonsPresent() const { return m_furtherPersonsPresent; }
    void setFurtherPersonsPresent(bool present) { m_furtherPersonsPresent = present; }
    QPointF currentPosition() const { return m_currentPosition; }
    void setCurrentPosition(QPointF position) { m_currentPosition = position; }
    QPointF targetPosition() const { return m_targetPosition; }
    void setTargetPosition(QPointF position) { m_targetPosition = position; }

    // Textures as the card holds them (nullptr when absent or deleted).
    const std::shared_ptr<GLEngineTexture> &personTexture() const { return m_personTexture; }
    bool personTextureIsRealPictureFromMedia() const { return m_personTextureIsRealPictureFromMedia; }
    const std::shared_ptr<GLEngineTexture> &labelTexture() const { return m_labelTexture; }
    GLEngineString *nameString() const { return m_nameString.get(); }

private:
    QColor targetColor() const;
    // The texture the card's last layer leaves bound before its name; nullptr when a layer would
    // bind none of its own (then the card is always drawn).
    const GLEngineTexture *lastLayerTexture() const;
    // What drawing the name does to the state besides drawing: the filters of the texture bound
    // before it become nearest-neighbour, and the name's texture stays bound.
    void leaveStateOfSkippedDraw(const GLEngineTexture &lastLayer);
    void observePerson();

    // A card may outlive its view in an owner's hands (the wizard's person info holds one).
    QPointer<ExplorationView> m_host;
    Person *m_person;
    ExplorationViewPersonRow *m_row = nullptr;
    QColor m_currentPersonColor;
    QPointF m_currentPosition;
    QPointF m_targetPosition;
    float m_yPositionInRow = 0.0f;
    QSizeF m_size{50.0, 50.0};
    float m_personMagnification = 1.0f;
    float m_alpha = 0.0f;
    float m_startPersonIconRotation = 0.0f;
    std::unique_ptr<GLEngineString> m_nameString;
    std::shared_ptr<GLEngineTexture> m_startPersonTexture;
    std::shared_ptr<GLEngineTexture> m_selectedPersonTexture;
    std::shared_ptr<GLEngineTexture> m_plusButtonTexture;
    std::shared_ptr<GLEngineTexture> m_furtherPersonsPresentTexture;
    std::shared_ptr<GLEngineTexture> m_labelTexture;
    std::shared_ptr<GLEngineTexture> m_personTexture;
    bool m_personTextureIsRealPictureFromMedia = false;
    bool m_needsGenerationOfDependandPersons = true;
    bool m_furtherPersonsPresent = true;
    // The person's context, for ending the observations; a card may outlive its document.
    QPointer<ObjectContext> m_context;
    std::array<unsigned long long, 3> m_observers{};
};
