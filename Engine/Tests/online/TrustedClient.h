// The HTTP client of the online tests: made trusting the authority that
// signed their loopback server's certificate (and the system's no more).
#pragma once

#include "LoopbackServer.h"
#include "online/Http_Curl.h"

namespace onlinetest {

inline void StartClientTrusting(const loopback::Certificates& certificates) {
  HttpConfiguration configuration;
  configuration.mAuthorityFile = String(certificates.mAuthorityFile.c_str());
  HttpSetConfiguration(configuration);
  HttpInitialize();
}

// Lets the client speak plain HTTP too, as test configurations may.
inline void AllowPlainHttp() {
  HttpConfiguration configuration = HttpGetConfiguration();
  configuration.mbAllowPlainHttp = true;
  HttpSetConfiguration(configuration);
}

}  // namespace onlinetest
