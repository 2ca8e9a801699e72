#pragma once
// Registers the model's classes with the object store by class name, and their key dependencies.
// Call before a context on the document model inserts or fetches; further calls do nothing.

void registerModelClasses();
