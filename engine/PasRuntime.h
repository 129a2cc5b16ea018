#pragma once

#include "engine/PasChecker.h"

// The System unit every program sees: TObject, Exception and its kin, and the built-in routines.
TUnitSource SystemUnit();

// Formats like the dialect's Format; false with AError set when an argument does not fit.
bool PasFormat(const QString &AFormat, const std::vector<TValue> &AArgs, QString &AOut, QString &AError);

// Days since 1899-12-30 as the dialect's TDateTime, and its text through a format.
double DateTimeNow();
QString PasFormatDateTime(const QString &AFormat, double ADateTime);
