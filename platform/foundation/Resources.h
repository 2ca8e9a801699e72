#pragma once
// Finds the program's resources (string tables, images, object models, themes) by name.
// The folder is, in order: the ARBORLY_RESOURCES environment variable, "resources" beside
// the executable's folder (an installed layout), or the source tree's resources folder.

#include <QString>
#include <QStringList>

namespace Resources {

QString resourceDirectory();

// Overrides the folder for this process (tests).
void setResourceDirectory(const QString &path);

// Path of "<name>.<extension>" in the resource folder or its subfolder; empty when missing.
QString pathForResource(const QString &name, const QString &extension, const QString &subfolder = {});

// Every file with the extension in the resource folder or its subfolder, sorted by name.
QStringList pathsForResourcesOfType(const QString &extension, const QString &subfolder = {});

} // namespace Resources
