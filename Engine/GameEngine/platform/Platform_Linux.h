// Platform_Linux: this program's platform, KVPlatform over the Linux system
// and the stand-ins under Engine/Shims.
//
// Ownership: made and deleted by KVPlatform::Create and KVPlatform::Destroy.
// Threads: main thread only.
#pragma once

#include "platform/KVPlatform.h"

class Platform_Linux : public KVPlatform {
 public:
  Platform_Linux();
  ~Platform_Linux() override;
};
