#pragma once

#include "engine/PasChecker.h"

// The Classes unit: TStringList (kept by the host side as a list of strings) and TList.
TUnitSource ClassesUnit();
