#pragma once
// What the GL views need of the program, called before its application object exists: contexts
// shared among all views, so a view moved into the full-screen window keeps its textures (without
// sharing, moving it to another window destroys its context).

void registerGlViews();
