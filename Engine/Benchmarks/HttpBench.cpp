// HTTP fetches through the engine's client against the same bytes read by a
// plain socket loop, both from a loopback server in this process: 64
// sequential 64 KiB answers over one kept-alive connection.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "../Tests/online/LoopbackServer.h"
#include "online/HttpRequest.h"

namespace {

// Both benchmarks ask one shared server for the same answer, so the gap between their times is
// what the client adds to bare socket work. The client side runs its fetches between
// HttpInitialize and HttpShutdown and compares each answer's length with Body(). The raw side
// opens a socket per iteration and passes it to RawFetch, which has to read an answer to its last
// byte before the next request reuses the connection.
const std::string& Body() {
  static const std::string sBody(64 * 1024, 'b');
  return sBody;
}

// Built on the first call and then shared by both benchmarks. Only a pointer is static, so no
// destructor stops the server at exit.
loopback::Server& BenchServer() {
  static loopback::Server* sServer = [] {
    auto* server = new loopback::Server();
    server->Get("/bench", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Body(), "application/octet-stream");
    });
    server->Start();
    return server;
  }();
  return *sServer;
}

void BM_HttpFetchLoopback(benchmark::State& state) {
  loopback::Server& server = BenchServer();
  HttpConfiguration configuration;
  configuration.mbAllowPlainHttp = true;
  HttpSetConfiguration(configuration);
  HttpInitialize();
  const String url(server.Url("/bench").c_str());
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      HttpHeaders headers;
      HttpResponse response;
      if (!HttpFetchString(url, eHttpMethod_Get, String(), 30, headers, response) ||
          response.mResult.length() != Body().size()) {
        state.SkipWithError("fetch failed");
        break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(Body().size()));
  HttpShutdown();
  // Puts a default configuration back, so the permission for plain HTTP ends with this benchmark.
  HttpSetConfiguration(HttpConfiguration());
}
BENCHMARK(BM_HttpFetchLoopback)->Arg(64)->Unit(benchmark::kMillisecond);

// One GET on an open connection: the head up to the blank line, then
// Content-Length bytes of body.
bool RawFetch(int socket, const std::string& request, std::string& buffer) {
  if (send(socket, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return false;
  buffer.clear();
  size_t headEnd = std::string::npos;
  size_t total = 0;
  char chunk[65536];
  for (;;) {
    const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    // The head may arrive in pieces, so the whole buffer is searched again after each read; this
    // also finds a blank line split between two reads.
    if (headEnd == std::string::npos) {
      headEnd = buffer.find("\r\n\r\n");
      if (headEnd == std::string::npos) continue;
      const size_t at = buffer.find("Content-Length: ");
      if (at == std::string::npos || at > headEnd) return false;
      // 16 is the length of "Content-Length: ". With the blank line at offset 150 and a length of
      // 65536, total is 150 + 4 + 65536 = 65690.
      total = headEnd + 4 + std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
    }
    // Only one request is outstanding, so bytes beyond total mean a malformed answer and fail the
    // fetch.
    if (buffer.size() >= total) return buffer.size() == total;
  }
}

void BM_SocketFetchRaw(benchmark::State& state) {
  loopback::Server& server = BenchServer();
  const std::string url = server.Url("/bench");
  // atoi stops at the slash: a URL ending in ":8080/bench" gives 8080.
  const int port = std::atoi(url.c_str() + url.rfind(':') + 1);
  const std::string request = "GET /bench HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
  std::string buffer;
  for (auto _ : state) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      state.SkipWithError("connect failed");
      if (s >= 0) close(s);
      break;
    }
    for (int64_t i = 0; i < state.range(0); ++i) {
      if (!RawFetch(s, request, buffer)) {
        state.SkipWithError("fetch failed");
        break;
      }
    }
    close(s);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<int64_t>(Body().size()));
}
BENCHMARK(BM_SocketFetchRaw)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
