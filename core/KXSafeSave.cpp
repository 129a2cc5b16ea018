#include "core/KXSafeSave.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Reason(int AError)
{
  return AError ? std::string(std::strerror(AError)) : std::string("The data could not be written");
}

[[noreturn]] void Fail(const std::string &APath, const std::string &AReason)
{
  throw std::runtime_error("Cannot write file \"" + APath + "\". " + AReason);
}

// A new, empty file beside ATarget that nobody else has opened ("x" refuses an existing name).
fs::path CreateSibling(const fs::path &ATarget, const std::string &APath)
{
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = ATarget.parent_path() / ("." + ATarget.filename().string() + "." +
                                                   std::to_string(seed() ^ counter++) + ".tmp");
    errno = 0;
    if (std::FILE *f = std::fopen(name.c_str(), "wbx")) {
      std::fclose(f);
      return name;
    }
    if (errno != EEXIST)
      Fail(APath, Reason(errno));
  }
  Fail(APath, "No free name for a temporary file");
}

} // namespace

void SaveFileAtomically(const std::string &APath, const std::function<void(std::ostream &)> &AWrite)
{
  fs::path target(APath);
  std::error_code ec;
  // Writing through a link replaces the file it points to, not the link.
  if (fs::is_symlink(target, ec)) {
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec)
      target = real;
  }
  const fs::file_status old = fs::status(target, ec);
  if (fs::exists(old) && !fs::is_regular_file(old))
    Fail(APath, "It is not a regular file");
  if (target.parent_path().empty())
    target = fs::path(".") / target;

  const fs::path temp = CreateSibling(target, APath);
  auto discard = [&](const std::string &AReason) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    Fail(APath, AReason);
  };
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
      discard(Reason(errno));
    try {
      out.exceptions(std::ios::badbit | std::ios::failbit);
      AWrite(out);
      out.flush();
      errno = 0;
      out.close();
    } catch (const std::ios_base::failure &) {
      discard(Reason(errno));
    } catch (...) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw;
    }
  }
  if (fs::exists(old))
    fs::permissions(temp, old.permissions(), ec);
  fs::rename(temp, target, ec);
  if (ec)
    discard(ec.message());
}

void SaveFileAtomically(const std::string &APath, std::string_view AData)
{
  SaveFileAtomically(APath,
                     [&](std::ostream &AOut) { AOut.write(AData.data(), std::streamsize(AData.size())); });
}
