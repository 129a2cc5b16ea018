#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// An ini file kept in memory: the file is read once by the constructor, reads and writes then act
// on memory only, and UpdateFile writes back what was changed. Section and key names compare
// without regard to case; sections, keys, comments and blank lines keep their order; values are
// stored as written (no quoting or escaping), only surrounding blanks are dropped when reading.
// Line breaks inside names and values are turned into blanks so that a value can never start a
// new line, key or section in the file. Keys must not contain '='. A file that exists but cannot
// be read is never written over by UpdateFile.
class TIniFile {
public:
  // The largest file read; settings files are far smaller.
  static constexpr qint64 MaxFileBytes = qint64(16) << 20;

  // Reads AFileName when it is a readable regular file of at most MaxFileBytes; otherwise the
  // content starts empty, and ReadError() says why when the file exists but was refused.
  explicit TIniFile(const QString &AFileName);
  TIniFile(const TIniFile &) = delete;
  TIniFile &operator=(const TIniFile &) = delete;

  QString FileName() const { return FFileName; }

  // The value of ASection/AKey, or ADefault when the key is missing.
  QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
  // Sets the value, adding the section (at the end) and the key (at the section's end) when new.
  void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
  // A decimal (or 0x/$ hexadecimal) integer; ADefault when the key is missing, empty or not a number.
  int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
  void WriteInteger(const QString &ASection, const QString &AKey, int AValue);
  // True for any integer other than 0; ADefault when the value is no integer. Written as "1"/"0".
  bool ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const;
  void WriteBool(const QString &ASection, const QString &AKey, bool AValue);

  bool SectionExists(const QString &ASection) const;
  bool ValueExists(const QString &ASection, const QString &AKey) const;
  // Section names in file order, as first written.
  QStringList Sections() const;
  // Key names of ASection in order; empty when the section is missing.
  QStringList Keys(const QString &ASection) const;
  void DeleteKey(const QString &ASection, const QString &AKey);
  void EraseSection(const QString &ASection);
  void Clear();

  // The content as the file text ("\n" line ends).
  QString Text() const;
  // Replaces the content by the parsed AText (the file is not touched); UpdateFile then writes
  // the whole content, as after Clear.
  void SetText(const QString &AText);
  // Writes the keys written, deleted and erased since the file was read or last updated into the
  // file as it is on disk now, so that another copy of the program does not lose what it saved
  // meanwhile; after Clear or SetText the whole content replaces the file. The file is replaced
  // in one step and the content in memory becomes the file's. False when it cannot be written:
  // ErrorString() then names the file and the reason, and the changes stay pending.
  bool UpdateFile();
  QString ErrorString() const { return FErrorString; }
  // Why the existing file was not read (not a regular file, too large, unreadable); empty when
  // it was read or is missing.
  QString ReadError() const { return FReadError; }

private:
  struct TLine {
    QString Key;   // empty for comments and other lines that hold no key
    QString Value; // the value, or the whole line when Key is empty
  };
  struct TSection {
    QString Name;
    std::vector<TLine> Lines;
  };
  // A change made in memory, to be made again on the file as it is on disk.
  struct TChange {
    enum class TKind { Write, DeleteKey, EraseSection } Kind;
    QString Section, Key, Value;
  };

  const TSection *FindSection(const QString &ASection) const;
  TSection *FindSection(const QString &ASection);
  TSection &AddSection(const QString &AName);
  static const TLine *FindKey(const TSection &ASection, const QString &AKey);
  void Parse(const QString &AText);

  QString FFileName;
  std::vector<TLine> FPreamble; // lines before the first section
  std::vector<TSection> FSections;
  QHash<QString, size_t> FSectionIndex; // case-folded name -> index in FSections
  std::vector<TChange> FChanges;
  bool FWholeContent = false; // Clear or SetText ran: the file is replaced by the content
  QString FErrorString;
  QString FReadError;
};
