#pragma once

#include <QByteArray>
#include <QString>

// What ReadRegularFile found.
enum class TRegularFileRead { Read, Missing, NotRegular, TooLarge, Failed };

// Reads all of AFileName into AData when it is a regular file (a link is followed) of at most
// AMaxBytes. A FIFO, a device or a folder is refused without being read or waited for, so outside
// data can neither block nor exhaust the program. On anything but Read, AData is empty and AError
// reads "Cannot read file "<AFileName>". <reason>".
TRegularFileRead ReadRegularFile(const QString &AFileName, qint64 AMaxBytes, QByteArray &AData, QString &AError);
