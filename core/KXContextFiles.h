#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TKXContext;
class TKXSubContext;

// Reading and writing context files. Readers work on the file's bytes and fill a context
// that the caller swaps in only on success; every failure throws std::runtime_error.

// The file's bytes; throws "Cannot open file ..." when it cannot be read or is not a regular file.
std::string ReadFileBytes(const std::string &APath);
// The file decoded as by DecodeText; refuses a file that LooksLikeText rejects.
std::string ReadTextFile(const std::string &APath);
// False for bytes that are no text: NUL bytes without a byte-order mark, or control characters
// with invalid UTF-8 in most lines.
bool LooksLikeText(std::string_view ABytes);
// Creates or overwrites the file; throws "Cannot create file ..." when it cannot be written.
void WriteFileBytes(const std::string &APath, std::string_view AData);

// Text as UTF-8: a byte-order mark selects UTF-8, UTF-16 or UTF-32, otherwise UTF-8 is
// assumed; invalid sequences become U+FFFD.
std::string DecodeText(std::string_view ABytes);

// Lines ended by CR, LF or CR LF. Past the end every read gives an empty line.
class TTextLineReader {
public:
  explicit TTextLineReader(std::string_view AText) : FText(AText) {}
  bool AtEnd() const { return FPos >= FText.size(); }
  std::string_view ReadLine();
  // Lines left, counting a last line without a line end.
  size_t LinesLeft() const;
  // The 1-based number of the line read last.
  size_t LineNumber() const { return FLine; }

private:
  std::string_view FText;
  size_t FPos = 0;
  size_t FLine = 0;
};

// Reads the text file APath and parses it with AParse into the empty ACon; every failure names
// the file (and the line, where there is one).
void LoadContextFile(const std::string &APath, TKXContext &ACon,
                     void (*AParse)(std::string_view, TKXContext &));
// Burmeister CXT into an empty context. Declared counts whose elements would need more than
// AMemoryBudget bytes (DefaultMemoryBudget for the first form) are refused before anything is made;
// a file cut short (names or rows missing) is refused: "the file ended early".
void ParseCXT(std::string_view AText, TKXContext &ACon);
void ParseCXT(std::string_view AText, TKXContext &ACon, size_t AMemoryBudget);
// The semicolon form into an empty context, with the same memory budget; a text that starts as
// CXT is read as CXT. Cells other than 1, 0 and blanks, or a header of commas or tabs, are refused
// with a message naming the form expected.
void ParseCSV(std::string_view AText, TKXContext &ACon);
void ParseCSV(std::string_view AText, TKXContext &ACon, size_t AMemoryBudget);

// The CXT text of a whole context or of a sub-context's selection: UTF-8, CR LF line ends.
std::string FormatCXT(const TKXContext &ACon);
std::string FormatCXT(const TKXSubContext &ACon);
// The semicolon text of a whole context as spreadsheets read it: a header line of ";" and each
// quoted attribute name, then per object its quoted name and ";1" or ";0" per attribute; a quote
// inside a name is doubled; every line ends with CR LF.
std::string FormatCSV(const TKXContext &ACon);

// Delphi-style integer conversion: optional blanks and sign, decimal or $/0x hex;
// throws "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view AText);
