#pragma once

class QString;

// A plain message with an OK button, titled with the main window's caption.
void ShowPlainMessage(const QString &AText);
