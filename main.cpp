#include "BaxelVersion.h"
#include "core/KXUtils.h"
#include "platform/WidgetPrompts.h"
#include "services/GuardedApplication.h"
#include "windows/Program.h"

int main(int argc, char *argv[])
{
  TGuardedApplication app(argc, argv);
  QApplication::setApplicationName("BAXEL");
  QApplication::setApplicationVersion(BAXEL_VERSION);
  // No display name: the desktop would add it to every window title, after the program's own name.
  TWidgetPrompts prompts;
  TPromptsOverride promptsInUse(prompts);
  KXUtilsInitialize();
  int result = 0;
  {
    TProgram program;
    program.Start();
    result = app.exec();
  }
  KXUtilsFinalize();
  return result;
}
