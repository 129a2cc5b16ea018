#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TKXContext;
class TKXSubContext;

// Reading and writing context files. Readers work on the file's bytes and fill a context
// that the caller swaps in only on success; every failure throws std::runtime_error.

// The file's bytes; throws "Cannot open file ..." when it cannot be read.
std::string ReadFileBytes(const std::string &APath);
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

private:
  std::string_view FText;
  size_t FPos = 0;
};

// Burmeister CXT into an empty context.
void ParseCXT(std::string_view AText, TKXContext &ACon);
// The semicolon form into an empty context.
void ParseCSV(std::string_view AText, TKXContext &ACon);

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
