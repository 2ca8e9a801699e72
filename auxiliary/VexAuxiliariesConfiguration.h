#pragma once
// The auxiliary library's configuration: the dictionary of "TessalineConfiguration.plist" in the
// program's resource folder, read once per process and shared by every caller.

#include <QVariantMap>

class VexAuxiliariesConfiguration final {
public:
    // The process-wide dictionary, read from the file at the first call that finds it; nullptr while
    // the file is missing or unreadable (the next call tries again). Once read, the file is never read
    // again; changes callers make are seen by every later caller and never written back.
    static QVariantMap *GetMutableConfiguration();

    VexAuxiliariesConfiguration() = delete;
};
