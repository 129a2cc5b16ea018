/*
 * Keeps an INI file in memory in its original order, comments and blank lines included, with
 * case-insensitive section and key names. Parse splits text into a preamble and sections of lines;
 * a line without a key holds a raw comment or blank line. Each Write, DeleteKey and EraseSection
 * also logs a change. UpdateFile rereads the file from disk and replays those changes onto it
 * before saving, so that writes made meanwhile by another copy of the program survive. After Clear
 * or SetText, UpdateFile saves the whole content instead.
 */
#include "platform/IniFile.h"

#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

#include <iterator>
#include <utility>

namespace {

// A line break inside a value would start a new line of the file.
QString OneLine(const QString &AText)
{
  QString result = AText;
  result.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return result;
}

bool SameName(const QString &A, const QString &B)
{
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

// An empty name gives an empty file that is never read. A missing file is also empty but is not an
// error. Other read failures are kept in FReadError, and UpdateFile then refuses to save.
TIniFile::TIniFile(const QString &AFileName) : FFileName(AFileName)
{
  if (AFileName.isEmpty())
    return;
  QByteArray data;
  QString error;
  // A FIFO would block the start and a device never end: only regular files are read.
  switch (ReadRegularFile(AFileName, MaxFileBytes, data, error)) {
  case TRegularFileRead::Read: Parse(QString::fromUtf8(data)); break;
  case TRegularFileRead::Missing: break;
  default: FReadError = error; break;
  }
}

void TIniFile::SetText(const QString &AText)
{
  Clear();
  Parse(AText);
}

void TIniFile::Parse(const QString &AText)
{
  QString text = AText;
  // The byte order mark is removed, so the first line can still be recognised as a section header
  // or a key.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  const QStringList lines = text.split(QLatin1Char('\n'));
  TSection *current = nullptr;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    // For example, "a=1\n" splits into "a=1" and an empty string. The empty string is dropped, so
    // saving does not add a blank line.
    if (i == lines.size() - 1 && line.isEmpty())
      break; // the line end of the last line
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
      // A section header that repeats an earlier name, in any case, adds its lines to the first
      // section of that name.
      current = FindSection(name);
      if (!current)
        current = &AddSection(name);
      continue;
    }
    TLine entry;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line counts as a key only when '=' is not in its first column, the line is not a ';'
    // comment and the text before '=' is not blank. For example, " =x" is kept as a raw line.
    if (eq > 0 && !trimmed.startsWith(QLatin1Char(';')) && !line.left(eq).trimmed().isEmpty()) {
      entry.Key = line.left(eq).trimmed();
      entry.Value = line.mid(eq + 1).trimmed();
    } else {
      entry.Value = line;
    }
    (current ? current->Lines : FPreamble).push_back(std::move(entry));
  }
}

// Key lines are rewritten trimmed as "key=value", and every line ends with '\n'.
QString TIniFile::Text() const
{
  QString result;
  const auto append = [&result](const std::vector<TLine> &ALines) {
    for (const TLine &line : ALines) {
      if (line.Key.isEmpty())
        result += line.Value + QLatin1Char('\n');
      else
        result += line.Key + QLatin1Char('=') + line.Value + QLatin1Char('\n');
    }
  };
  append(FPreamble);
  for (const TSection &section : FSections) {
    result += QLatin1Char('[') + section.Name + QLatin1String("]\n");
    append(section.Lines);
  }
  return result;
}

bool TIniFile::UpdateFile()
{
  // Another copy of the program may have written the file since it was read.
  if (!FWholeContent && !FFileName.isEmpty()) {
    TIniFile disk(FFileName);
    // Merging into nothing would replace a file that could not be read by the changes alone.
    if (!disk.FReadError.isEmpty()) {
      FErrorString = disk.FReadError;
      return false;
    }
    // The changes are replayed in the order they were made, so a delete after a write still
    // removes the key.
    for (const TChange &change : FChanges) {
      switch (change.Kind) {
      case TChange::TKind::Write: disk.WriteString(change.Section, change.Key, change.Value); break;
      case TChange::TKind::DeleteKey: disk.DeleteKey(change.Section, change.Key); break;
      case TChange::TKind::EraseSection: disk.EraseSection(change.Section); break;
      }
    }
    FPreamble = std::move(disk.FPreamble);
    FSections = std::move(disk.FSections);
    FSectionIndex = std::move(disk.FSectionIndex);
  }
  FErrorString = SaveFileAtomically(FFileName, Text().toUtf8());
  if (!FErrorString.isEmpty())
    return false;
  // The log is emptied only after a successful save. On failure it is kept, so a later UpdateFile
  // can try the merge again.
  FChanges.clear();
  FWholeContent = false;
  return true;
}

const TIniFile::TSection *TIniFile::FindSection(const QString &ASection) const
{
  // FSectionIndex maps the case-folded name to a position in FSections. That is why EraseSection
  // must rebuild it.
  const auto it = FSectionIndex.constFind(ASection.toCaseFolded());
  return it == FSectionIndex.constEnd() ? nullptr : &FSections[*it];
}

TIniFile::TSection &TIniFile::AddSection(const QString &AName)
{
  // The index is stored before push_back, because the current size is the new section's position.
  // The push_back may move the sections, so a pointer from FindSection should not be kept across
  // this call.
  FSectionIndex.insert(AName.toCaseFolded(), FSections.size());
  FSections.push_back({AName, {}});
  return FSections.back();
}

TIniFile::TSection *TIniFile::FindSection(const QString &ASection)
{
  return const_cast<TSection *>(std::as_const(*this).FindSection(ASection));
}

const TIniFile::TLine *TIniFile::FindKey(const TSection &ASection, const QString &AKey)
{
  // Only the first key of a given name is found, so later duplicates are never read or changed.
  for (const TLine &line : ASection.Lines)
    if (!line.Key.isEmpty() && SameName(line.Key, AKey))
      return &line;
  return nullptr;
}

QString TIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
  const TSection *section = FindSection(ASection);
  const TLine *line = section ? FindKey(*section, AKey) : nullptr;
  return line ? line->Value : ADefault;
}

void TIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
  // Names are flattened to one line and trimmed in the same way Parse trims them, so they read
  // back unchanged.
  const QString sectionName = OneLine(ASection).trimmed();
  const QString key = OneLine(AKey).trimmed();
  if (key.isEmpty())
    return; // an empty key would read back as a comment line
  TSection *section = FindSection(sectionName);
  if (!section)
    section = &AddSection(sectionName);
  const QString value = OneLine(AValue);
  if (const TLine *line = FindKey(*section, key)) {
    // The same value again is no change: it must not undo what another copy wrote meanwhile.
    if (line->Value == value)
      return;
    const_cast<TLine *>(line)->Value = value;
    FChanges.push_back({TChange::TKind::Write, sectionName, key, value});
    return;
  }
  FChanges.push_back({TChange::TKind::Write, sectionName, key, value});
  // A new key goes after the section's last key, before trailing blank lines and comments.
  auto pos = section->Lines.end();
  while (pos != section->Lines.begin() && std::prev(pos)->Key.isEmpty())
    --pos;
  section->Lines.insert(pos, {key, value});
}

int TIniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
  QString text = ReadString(ASection, AKey, QString());
  bool ok = false;
  int value = 0;
  // "$1F" and "0x1f" both read as 31. A missing key, text that is not a number, or a value outside
  // the int range gives ADefault.
  if (text.startsWith(QLatin1Char('$')))
    value = text.mid(1).toInt(&ok, 16);
  else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = text.mid(2).toInt(&ok, 16);
  else
    value = text.toInt(&ok, 10);
  return ok ? value : ADefault;
}

void TIniFile::WriteInteger(const QString &ASection, const QString &AKey, int AValue)
{
  WriteString(ASection, AKey, QString::number(AValue));
}

bool TIniFile::ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const
{
  // Any non-zero number reads as true, and text that is not a number gives ADefault.
  return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString &ASection, const QString &AKey, bool AValue)
{
  WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &ASection) const
{
  return FindSection(ASection) != nullptr;
}

bool TIniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
  const TSection *section = FindSection(ASection);
  return section && FindKey(*section, AKey);
}

QStringList TIniFile::Sections() const
{
  QStringList result;
  for (const TSection &section : FSections)
    result << section.Name;
  return result;
}

QStringList TIniFile::Keys(const QString &ASection) const
{
  QStringList result;
  if (const TSection *section = FindSection(ASection))
    for (const TLine &line : section->Lines)
      if (!line.Key.isEmpty())
        result << line.Key;
  return result;
}

void TIniFile::DeleteKey(const QString &ASection, const QString &AKey)
{
  // Every line with that key is removed, duplicates included. A change is logged only if something
  // was removed, and the section stays even when it is left empty.
  if (TSection *section = FindSection(ASection))
    if (std::erase_if(section->Lines,
                      [&](const TLine &line) { return !line.Key.isEmpty() && SameName(line.Key, AKey); }))
      FChanges.push_back({TChange::TKind::DeleteKey, ASection, AKey, {}});
}

void TIniFile::EraseSection(const QString &ASection)
{
  const auto it = FSectionIndex.constFind(ASection.toCaseFolded());
  if (it == FSectionIndex.constEnd())
    return;
  FChanges.push_back({TChange::TKind::EraseSection, ASection, {}, {}});
  FSections.erase(FSections.begin() + std::ptrdiff_t(*it));
  // Positions after the erased section shift down by one, so the whole index is rebuilt.
  FSectionIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i)
    FSectionIndex.insert(FSections[i].Name.toCaseFolded(), i);
}

void TIniFile::Clear()
{
  FChanges.clear();
  // The next UpdateFile then saves this content as it is, without merging the file on disk.
  FWholeContent = true;
  FPreamble.clear();
  FSections.clear();
  FSectionIndex.clear();
}
