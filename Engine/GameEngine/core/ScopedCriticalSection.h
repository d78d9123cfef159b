// ScopedCriticalSection: holds a CriticalSection for the extent of a scope.
//
// Enters the section when built and leaves it when destroyed, so every path
// out of a locked region (early returns included) leaves the lock.
// Ownership: a local value; it never owns the section.
// Threads: used on the thread that built it.
#pragma once

#include "core/CriticalSection.h"

class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CriticalSection& section) : mSection(section) { mSection.Enter(); }
  ~ScopedCriticalSection() { mSection.Leave(); }  // leaves the section it holds
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CriticalSection& mSection;
};
