// Platform_Linux: the platform's answers over the Linux system.
#include "platform/Platform_Linux.h"

Platform_Linux::Platform_Linux() = default;
Platform_Linux::~Platform_Linux() = default;
