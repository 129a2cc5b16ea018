/*
 * Wraps a TAtomicFile in a 64 KiB stream buffer so callers can write through an ostream.
 * SaveFileAtomically runs the caller's writer, flushes, and commits only when nothing failed. On
 * failure it reports the file error the buffer recorded rather than the bare stream failure.
 */
#include "core/KXSafeSave.h"

#include "platform/AtomicFile.h"

#include <array>
#include <optional>
#include <ostream>
#include <streambuf>

namespace {

// Buffers a stream's output and hands it to the atomic file; the first failure is kept, so the
// message says why and not merely that the stream went bad.
class TAtomicFileBuf : public std::streambuf {
public:
  explicit TAtomicFileBuf(TAtomicFile &AFile) : FFile(AFile)
  {
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
  }
  const std::optional<EFileWriteError> &Error() const { return FError; }

protected:
  int_type overflow(int_type ACh) override
  {
    if (!Drain())
      return traits_type::eof();
    if (!traits_type::eq_int_type(ACh, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ACh);
      pbump(1);
    }
    return traits_type::not_eof(ACh);
  }
  int sync() override { return Drain() ? 0 : -1; }

private:
  // Passes the buffered bytes to the file and empties the buffer; after one failure every later
  // drain fails at once, so FError keeps the first error.
  bool Drain()
  {
    if (FError)
      return false;
    try {
      FFile.Write(std::string_view(pbase(), size_t(pptr() - pbase())));
    } catch (const EFileWriteError &e) {
      FError = e;
      return false;
    }
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
    return true;
  }

  TAtomicFile &FFile;
  std::array<char, 1 << 16> FBuffer{};
  std::optional<EFileWriteError> FError;
};

} // namespace

void SaveFileAtomically(const std::string &APath, const std::function<void(std::ostream &)> &AWrite)
{
  TAtomicFile file(APath);
  TAtomicFileBuf buffer(file);
  std::ostream out(&buffer);
  // A failed drain now throws std::ios_base::failure out of AWrite or flush into the catch below.
  out.exceptions(std::ios::badbit | std::ios::failbit);
  try {
    AWrite(out);
    out.flush();
  } catch (const std::ios_base::failure &) {
    if (buffer.Error())
      throw *buffer.Error();
    throw EFileWriteError(APath, "The data could not be written");
  }
  file.Commit();
}

void SaveFileAtomically(const std::string &APath, std::string_view AData)
{
  WriteFileAtomically(APath, AData);
}
