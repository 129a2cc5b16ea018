// Defaults for the sanitizers, compiled into every test program so they hold however the
// program is started (ctest, by hand, under a debugger).
extern "C" {
const char *__asan_default_options()
{
  return "detect_leaks=1:detect_stack_use_after_return=0";
}
const char *__ubsan_default_options()
{
  return "print_stacktrace=1";
}
// Leaks inside Qt and its libraries, not in our code: Qt 6.4's OpenDocument writer keeps its zip
// and XML writers; fontconfig keeps the patterns of each font first looked up.
const char *__lsan_default_suppressions()
{
  return "leak:QTextDocumentWriter::write\n"
         "leak:libfontconfig.so\n";
}
#ifdef BAXEL_TSAN_SUPPRESSIONS
// Qt is not built with ThreadSanitizer: its own synchronisation is invisible to it.
const char *__tsan_default_options()
{
  return "second_deadlock_stack=1:suppressions=" BAXEL_TSAN_SUPPRESSIONS;
}
#endif
}
