#pragma once

#include <QIcon>

// The IDE's image list "SmallImages": pictures of actions, gutter marks (12 to 16) and file kinds
// (6 any file, 26 unit, 28 project source, 29 include file); a null icon for an unused index.
QIcon DwsIdeSmallImage(int AIndex);
