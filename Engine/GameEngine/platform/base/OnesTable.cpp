#include "platform/base/OnesTable.h"

float OnesTable[kOnesTableSize];

void InitOnesTable() {
  for (float& one : OnesTable) one = 1.0f;
}
