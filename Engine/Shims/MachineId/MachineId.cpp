// MachineId: board and product serials from the firmware tables.
#include "MachineId/MachineId.h"

#include <cstdio>

namespace {

bool ReadSerial(const std::string& path, std::string& out) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[256];
  const size_t n = fread(buffer, 1, sizeof(buffer), file);
  fclose(file);
  out.assign(buffer, n);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return !out.empty();
}

}  // namespace

std::vector<std::string> MachineIdReadSerials(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  std::vector<std::string> serials;
  for (const char* name : {"board_serial", "product_serial"}) {
    std::string serial;
    if (ReadSerial(base + name, serial)) serials.push_back(serial);
  }
  return serials;
}
