#pragma once
// What the program does for its GL views before its application object exists: contexts shared
// among all views (a view moved into the full-screen window keeps its textures; without sharing,
// moving it to another window destroys its context) and the engine's pixel format as the default,
// so the shared context and every view's context agree.

void registerGlViews();
