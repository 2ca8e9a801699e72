#pragma once
// The engine's plain value types: 32-bit floats only, copied by value and packed in arrays (a vertex
// array is x, y, z, x, y, z, ...), so they go to OpenGL as they are.

struct GLEngineVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct GLEngineColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// An axis-aligned box: `start` holds the minimum and `end` the maximum of each coordinate.
struct GLEngineCube {
    GLEngineVertex start;
    GLEngineVertex end;
};

struct GLEngineTextureCoordinate {
    float s = 0.0f; // horizontal
    float t = 0.0f; // vertical
};

static_assert(sizeof(GLEngineVertex) == 12 && sizeof(GLEngineColor) == 16 && sizeof(GLEngineCube) == 24 &&
              sizeof(GLEngineTextureCoordinate) == 8);
