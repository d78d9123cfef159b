/* A usage-tracking library for the online tests: TrackingCount keeps the
   four texts of its last call and counts its calls; TrackingStubLastCall
   hands them back. Built as its own shared library next to the tests. */
#include <stdbool.h>
#include <string.h>

static char gArgs[4][256];
static int gCalls;

static void Keep(int i, const char* text) {
  strncpy(gArgs[i], text ? text : "(null)", sizeof gArgs[i] - 1);
  gArgs[i][sizeof gArgs[i] - 1] = '\0';
}

bool TrackingCount(const char* event, const char* value, const char* flag, const char* version) {
  Keep(0, event);
  Keep(1, value);
  Keep(2, flag);
  Keep(3, version);
  ++gCalls;
  return true;
}

int TrackingStubLastCall(const char** args) {
  for (int i = 0; i < 4; ++i) args[i] = gArgs[i];
  return gCalls;
}
