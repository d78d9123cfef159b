// MessageBox: standard error plus a record for tests.
#include "MessageBox/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& RecordLock() {
  static std::mutex lock;
  return lock;
}

std::vector<MessageBoxRecord>& Record() {
  static std::vector<MessageBoxRecord> record;
  return record;
}

}  // namespace

void MessageBoxShow(const char* text, const char* caption) {
  const char* t = text != nullptr ? text : "";
  const char* c = caption != nullptr ? caption : "";
  fprintf(stderr, "[%s] %s\n", c, t);
  fflush(stderr);
  std::lock_guard<std::mutex> guard(RecordLock());
  Record().push_back({t, c});
}

std::vector<MessageBoxRecord> MessageBoxGetRecord() {
  std::lock_guard<std::mutex> guard(RecordLock());
  return Record();
}

void MessageBoxClearRecord() {
  std::lock_guard<std::mutex> guard(RecordLock());
  Record().clear();
}
