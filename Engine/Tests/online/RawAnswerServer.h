// A plain HTTP server on 127.0.0.1 that answers every connection with bytes
// the test writes itself: announced lengths it never sends, header lines
// that never end, bodies that trickle or stop. It reads the request's head,
// runs the test's answer on the socket and closes it. Every wait in it is
// bounded, and it stops (joining its thread) with the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace loopback {

class RawAnswerServer {
 public:
  // Writes the answer to an accepted connection. Connection::Send fails once
  // the peer has gone or the server is stopping.
  class Connection {
   public:
    Connection(int socket, const std::atomic<bool>& stopping) : mSocket(socket), mStopping(stopping) {}
    bool Send(const std::string& bytes) const {
      size_t sent = 0;
      while (sent < bytes.size() && !mStopping.load()) {
        const ssize_t n = send(mSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
      }
      return sent == bytes.size();
    }
    // Waits up to the given time, ending early when the peer hangs up or
    // the server stops; false then.
    bool Wait(std::chrono::milliseconds time) const {
      const auto end = std::chrono::steady_clock::now() + time;
      while (std::chrono::steady_clock::now() < end) {
        if (mStopping.load()) return false;
        pollfd entry{mSocket, POLLRDHUP, 0};
        if (poll(&entry, 1, 20) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
      }
      return true;
    }

   private:
    int mSocket;
    const std::atomic<bool>& mStopping;
  };
  using Answer = std::function<void(const Connection&)>;

  explicit RawAnswerServer(Answer answer) : mAnswer(std::move(answer)) {}
  ~RawAnswerServer() { Stop(); }
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;

  bool Start() {
    mListener = socket(AF_INET, SOCK_STREAM, 0);
    if (mListener < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mListener, 8) != 0 ||
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return false;
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { Serve(); });
    return true;
  }
  void Stop() {
    mStopping = true;
    if (mThread.joinable()) mThread.join();
    if (mListener >= 0) close(mListener);
    mListener = -1;
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
  int Connections() const { return mConnections.load(); }

 private:
  // Connections are answered one at a time, in the order they arrive.
  void Serve() {
    while (!mStopping.load()) {
      pollfd entry{mListener, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      const int client = accept(mListener, nullptr, nullptr);
      if (client < 0) continue;
      ++mConnections;
      if (ReadHead(client)) mAnswer(Connection(client, mStopping));
      close(client);
    }
  }
  // Reads up to the blank line that ends the request's head (any body a
  // request sends is left unread), for at most 5 seconds.
  bool ReadHead(int client) const {
    std::string head;
    char chunk[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (mStopping.load() || std::chrono::steady_clock::now() > end || head.size() > 65536) return false;
      pollfd entry{client, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      const ssize_t n = recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      head.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }

  Answer mAnswer;
  int mListener = -1;
  int mPort = 0;
  std::atomic<bool> mStopping{false};
  std::atomic<int> mConnections{0};
  std::thread mThread;
};

}  // namespace loopback
