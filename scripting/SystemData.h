#pragma once

// The "System.Data" script unit: SQLite databases that scripts open, query and change. Files are
// named through the engine's restricted file system, so a script reaches only the allowed folders.

#include <QStringList>

class TPasEngine;
class TPasUnit;

// Registers the unit with AEngine; the unit lives as long as the engine. AProtectedFiles (the
// script store's file) and "Scripts.db3" of the client folder are refused under any spelling,
// link or "..", and so are their journal files.
TPasUnit &AttachSystemData(TPasEngine &AEngine, const QStringList &AProtectedFiles = {});
