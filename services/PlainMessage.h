#pragma once

class QString;

// A plain message with an OK button, titled with the main window's caption.
void ShowPlainMessage(const QString &AText);
// The same, titled ATitle: for a window of its own, whose messages are not the main window's.
void ShowPlainMessage(const QString &AText, const QString &ATitle);
