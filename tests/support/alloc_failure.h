// Makes the n-th model allocation of a scope fail; switched off at the end
// of the scope.
#pragma once

#include "model/counted_array.h"

class FailAllocation {
 public:
  explicit FailAllocation(int n) { FailNthModelAllocation(n); }
  ~FailAllocation() { FailNthModelAllocation(0); }
  FailAllocation(const FailAllocation&) = delete;
  FailAllocation& operator=(const FailAllocation&) = delete;
};
