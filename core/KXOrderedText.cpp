/*
 * Renders contiguous slices of items in parallel into reused strings, then passes each slice's
 * text and item count to FWrite in slice order.
 */
#include "core/KXOrderedText.h"

#include "core/KXWorkPool.h"

#include <algorithm>

void TKXOrderedText::Write(size_t ACount, const TRender &ARender)
{
  if (ACount == 0)
    return;
  // About 256 items a slice, at most four slices per thread: 1000 items make 3 slices.
  const size_t slices = std::clamp<size_t>(ACount / 256, 1, size_t(FPool.Threads()) * 4);
  if (FSlices.size() < slices)
    FSlices.resize(slices);
  FPool.For(slices, 1, [&](size_t s, unsigned) {
    std::string &out = FSlices[s];
    out.clear();
    for (size_t i = ACount * s / slices, end = ACount * (s + 1) / slices; i < end; i++)
      ARender(i, out);
  }, 1);
  for (size_t s = 0; s < slices; s++)
    FWrite(FSlices[s], ACount * (s + 1) / slices - ACount * s / slices);
}
