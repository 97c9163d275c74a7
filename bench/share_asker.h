/*
 * Loads a loopback TCP port with requests from a background thread and counts the replies. The
 * object's lifetime is the span of the load: construction starts the thread, destruction stops and
 * joins it. The factories supply only the request text and the mark that ends a reply, and one
 * loop serves both. The count is atomic, so the owner may read it meanwhile.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace pelmo {

// Another program on an endpoint, asking the frequency ten times a second on one connection, as
// a logging program does; counts the answers (each ends with `answer_end`).
class FrequencyAsker {
 public:
  FrequencyAsker(uint16_t port, std::string request, std::string answer_end)
      : request_(std::move(request)),
        answer_end_(std::move(answer_end)),
        thread_([this, port] { Run(port); }) {}
  // The loop tests the flag once a round, so the join can wait out about one interval.
  ~FrequencyAsker() {
    stop_ = true;
    thread_.join();
  }
  // The thread holds `this`, so the object must stay at one address.
  FrequencyAsker(const FrequencyAsker&) = delete;
  FrequencyAsker& operator=(const FrequencyAsker&) = delete;
  int answers() const { return answers_; }

  // rigctld's `f`.
  static std::unique_ptr<FrequencyAsker> Rigctld(uint16_t port) {
    return std::make_unique<FrequencyAsker>(port, "f\n", "\n");
  }
  // flrig's rig.get_vfo, posted as Hamlib's flrig client posts it.
  static std::unique_ptr<FrequencyAsker> Flrig(uint16_t port) {
    const std::string body =
        "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>rig.get_vfo</methodName>\r\n"
        "</methodCall>\r\n";
    return std::make_unique<FrequencyAsker>(
        port,
        "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-type: text/xml\r\nContent-length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body,
        "</methodResponse>");
  }

 private:
  static constexpr auto kInterval = std::chrono::milliseconds(100);
  void Run(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the thread ends and answers() stays 0.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return;
    }
    char buffer[4096];
    std::string pending;
    while (!stop_) {
      ::send(fd, request_.data(), request_.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(kInterval);
      // Takes what has arrived without blocking; an empty socket gives -1 and a closed one 0.
      for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
        pending.append(buffer, static_cast<size_t>(got));
      }
      // A partial reply waits for the next round: with "\n" as the mark, "7\n14" counts one and
      // keeps "14".
      for (size_t at; (at = pending.find(answer_end_)) != std::string::npos;) {
        ++answers_;
        pending.erase(0, at + answer_end_.size());
      }
    }
    ::close(fd);
  }
  std::string request_;
  std::string answer_end_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> answers_ = 0;
  // Declared last, so the thread starts after the members it uses are initialised.
  std::thread thread_;
};

}  // namespace pelmo
