#pragma once

#include "engine/PasTypes.h"

#include <QHash>

// The SysUtils, StrUtils, Math and DateUtils part of the System unit: its declarations (added
// after the core System declarations) and the host routines they name.
QString SysUtilsSource();
void AddSysUtilsNatives(QHash<QString, TNativeFn> &ANatives);

// Val's scanners: the value, and 0 or the 1-based position of the first character that is wrong.
int64_t ValInt(const QString &AText, int &ACode);
double ValFloat(const QString &AText, int &ACode);
