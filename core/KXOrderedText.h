#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TWorkPool;

// Text of many items rendered on several threads and handed on in item order: each call
// renders a run of items into one buffer per slice, then writes the slices in order. Large
// outputs are fed in runs of a few thousand items, so only one run's text is held at a time.
class TKXOrderedText {
public:
  using TRender = std::function<void(size_t AItem, std::string &AOut)>;
  using TWrite = std::function<void(std::string_view AText, size_t AItems)>;

  TKXOrderedText(TWorkPool &APool, TWrite AWrite) : FPool(APool), FWrite(std::move(AWrite)) {}

  // ARender appends item i's text; AWrite gets the text of whole items, in order, on the
  // calling thread.
  void Write(size_t ACount, const TRender &ARender);

private:
  TWorkPool &FPool;
  TWrite FWrite;
  std::vector<std::string> FSlices;
};
