#pragma once
// The program's assembly: what the subsystems register before the first document opens. One call
// a subsystem, in subsystem order; a new subsystem adds its own call in Registration.cpp.

namespace Registration {

// Before the application object exists: the attributes and URL schemes Qt reads when it starts.
void prepareApplication();

// Every subsystem's panes, sub views, preference panes, drawables and factories, and the handlers
// by which one feature opens another's sheets. Safe to call more than once.
void registerSubsystems();

// The addresses of the maker's services. Only the program calls this, so tests never reach them.
void setServiceAddresses();

} // namespace Registration
