#pragma once

#include <QByteArray>
#include <QString>

// Writes AData to a new file beside AFileName, flushes it and renames it over AFileName, so that a
// failed write keeps the old file whole. Empty on success, otherwise the message naming the file
// and the reason ("Cannot write file "<name>". <reason>").
QString SaveFileAtomically(const QString &AFileName, const QByteArray &AData);
