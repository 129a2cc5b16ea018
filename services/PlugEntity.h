#pragma once

#include <QString>

#include <cstdint>

class TPlugDescription;

enum TBatchType { PB_Simple };

// One run of a plug-in function. A frame: nothing runs yet, and nothing makes one but
// TPlugBase::RunPSBTest.
class TPlugEntity {
public:
  // The arguments are not kept.
  TPlugEntity(TPlugDescription *APlugInfo, bool ANoLog);

  // No effect; false.
  bool RunInit(const QString &AParams);
  // No effect.
  void SetParams() {}
  // No effect; false.
  bool Run();
  // No effect.
  void RunDone() {}

  TPlugDescription *PlugDescr() const { return FPlugDescr; }
  std::int64_t RunTime() const { return FRunTime; }
  bool IsRunCancelled() const { return FRunCancelled; }
  bool NoLog() const { return FNoLog; }

  std::int32_t PlugId = 0;
  TBatchType BatchType = PB_Simple;

private:
  TPlugDescription *FPlugDescr = nullptr;
  std::int64_t FRunTime = 0;
  bool FRunCancelled = false;
  bool FNoLog = false;
};
