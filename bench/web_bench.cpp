// pelmo's browser front-end as pages see it: the real pelmo, headless, with --web, on a fresh
// ft1000d-sim paced at 4800 baud, watched by WebSocket clients that speak to it as the page does
// (no browser needed). It measures the bytes a second that reach one page (WebSocket frames) on
// an idle main screen, with its S-graph and in a running scan, the time from a key message to its
// first frame on the line (all on loopback), and how much of the line the poll uses with no page,
// one and two pages watching.
//
//   web_bench [--seconds S] [--presses N]
//
// S: seconds of each measurement (default 10); N: PgUp presses timed (default 10).

#include <signal.h>

#include <algorithm>
#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/peer_line.h"
#include "device/command_line.h"
#include "link/radio_link.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using peers::LoggedFrame;
using peers::SteadySeconds;

constexpr double kStartWaitS = 15;
constexpr double kSettleS = 2;
constexpr double kKeyGapS = 0.3;
// PgUp's hundred 10 Hz steps take 1.15 s of line time; the next press waits for them.
constexpr double kStepBurstS = 2.0;
constexpr uint8_t kFineStepOpcode = 0x8E;
constexpr uint8_t kSetFrequencyOpcode = 0x0A;

struct Options {
  double seconds = 10;
  int presses = 10;
};

// Runs the context's handlers for `seconds` of real time.
void Pump(asio::io_context& io, double seconds) {
  const double end_s = SteadySeconds() + seconds;
  while (SteadySeconds() < end_s) {
    io.restart();
    io.run_one_for(std::chrono::milliseconds(10));
  }
}

// Pumps until `done` holds; false when it did not within timeout_s.
template <typename Done>
bool PumpUntil(asio::io_context& io, Done done, double timeout_s) {
  const double end_s = SteadySeconds() + timeout_s;
  while (!done()) {
    if (SteadySeconds() >= end_s) return false;
    io.restart();
    io.run_one_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A message's bytes on the connection: its WebSocket frame's header (pelmo sends each message as
// one unmasked frame) and the message.
uint64_t FrameBytes(size_t message) {
  const size_t header = message < 126 ? 2 : message < 65536 ? 4 : 10;
  return header + message;
}

bool IsPicture(uint8_t kind) { return kind == 1 || kind == 3 || kind == 4; }

// One page's WebSocket, counting what pelmo sends it: one read always outstanding.
class PageSocket {
 public:
  PageSocket(asio::io_context& io, int port, const std::string& token)
      : ws_(io), port_(port), token_(token) {}

  bool Open(asio::io_context& io) {
    beast::error_code ec;
    ws_.next_layer().connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
    if (ec) return false;
    const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    ws_.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
    ws_.read_message_max(16U << 20U);
    ws_.handshake("127.0.0.1:" + std::to_string(port_), "/ws?t=" + token_, ec);
    if (ec) return false;
    ReadNext();
    return PumpUntil(
        io, [this] { return hello_ && rects_ > 0; }, kStartWaitS);
  }

  void Key(const std::string& code, const std::string& key, bool numlock = true) {
    auto text =
        std::make_shared<std::string>(R"({"type":"key","code":")" + code + R"(","key":")" + key +
                                      R"(","shift":false,"ctrl":false,"alt":false,"numlock":)" +
                                      (numlock ? "true" : "false") + "}");
    outbox_.push_back(text);
    if (outbox_.size() == 1) WriteNext();
  }
  bool Idle() const { return outbox_.empty(); }

  uint64_t bytes() const { return bytes_; }
  int rects() const { return rects_; }
  // Bytes of the picture messages of a kind (1 PNG, 3 text cells, 4 pixel runs).
  uint64_t kind_bytes(uint8_t kind) const { return kind_bytes_[kind]; }
  bool stopped() const { return stopped_; }

 private:
  void ReadNext() {
    ws_.async_read(buffer_, [this](beast::error_code ec, size_t size) {
      if (ec) return;
      bytes_ += FrameBytes(size);
      const auto data = buffer_.data();
      const auto* first = static_cast<const uint8_t*>(data.data());
      if (!ws_.got_text() && size > 0 && IsPicture(first[0])) {
        ++rects_;
        kind_bytes_[first[0]] += FrameBytes(size);
      }
      if (ws_.got_text()) {
        const std::string text = beast::buffers_to_string(data);
        if (text.find(R"("hello")") != std::string::npos) hello_ = true;
        if (text.find(R"("stopped")") != std::string::npos) stopped_ = true;
      }
      buffer_.consume(size);
      ReadNext();
    });
  }
  void WriteNext() {
    ws_.text(true);
    ws_.async_write(asio::buffer(*outbox_.front()), [this](beast::error_code ec, size_t) {
      outbox_.erase(outbox_.begin());
      if (!ec && !outbox_.empty()) WriteNext();
    });
  }

  websocket::stream<tcp::socket> ws_;
  int port_;
  std::string token_;
  beast::flat_buffer buffer_;
  std::vector<std::shared_ptr<std::string>> outbox_;
  uint64_t bytes_ = 0;
  int rects_ = 0;
  std::array<uint64_t, 256> kind_bytes_{};
  bool hello_ = false;
  bool stopped_ = false;
};

int FreePort(asio::io_context& io) {
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real pelmo, headless and mute, serving pages, on the simulator's line.
class WebPelmo {
 public:
  WebPelmo(const peers::Tools& tools, const std::string& pty, int port)
      : port_(port), station_(tools.work_dir / "station") {
    const fs::path& station = station_;
    fs::create_directories(station);
    std::ofstream(station / "VOLK.CFG") << "\"1\",\"3\",\"N\",\"N\"\r\n";
    ChildSpec spec;
    spec.program = tools.pelmo;
    spec.argv = {tools.pelmo.string(),
                 "--dir",
                 station.string(),
                 "--com1",
                 pty,
                 "--ui",
                 "headless",
                 "--mute",
                 "--web",
                 std::to_string(port)};
    // Kept open and silent: the keys come from the pages.
    spec.in = ChildStdio::kPipe;
    spec.out = ChildStdio::kFile;
    spec.out_file = tools.work_dir / "pelmo.out";
    spec.err = ChildStdio::kFile;
    spec.err_file = tools.work_dir / "pelmo.err";
    out_ = spec.out_file;
    err_ = spec.err_file;
    if (auto started = ChildProcess::Start(spec)) child_.emplace(std::move(*started));
    if (!child_) throw std::runtime_error("cannot start " + tools.pelmo.string());
  }
  ~WebPelmo() {
    if (!child_) return;
    child_->Signal(SIGTERM);
    child_->Wait();
  }
  WebPelmo(const WebPelmo&) = delete;
  WebPelmo& operator=(const WebPelmo&) = delete;

  // The token of the address pelmo prints to open.
  std::string Token() const {
    const std::regex url("http://[^/\\s]+:" + std::to_string(port_) + "/\\?t=([A-Za-z0-9._~-]+)");
    const double end_s = SteadySeconds() + kStartWaitS;
    while (SteadySeconds() < end_s) {
      // Standard error is no terminal: the address goes to the station's pelmo-web.url too.
      const std::string said =
          FileText(out_) + FileText(err_) + FileText(station_ / "pelmo-web.url");
      std::smatch match;
      if (std::regex_search(said, match, url)) return match[1].str();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("pelmo told no address with a token: " + FileText(err_));
  }

 private:
  int port_;
  fs::path station_;
  fs::path out_;
  fs::path err_;
  std::optional<ChildProcess> child_;
};

// The share of the line's time the frames of [from, to) of the log keep it busy.
double LineShare(const std::vector<LoggedFrame>& frames, size_t from, size_t to) {
  if (to <= from + 1) return 0;
  const std::span<const LoggedFrame> part(frames.data() + from, to - from);
  return static_cast<double>(peers::LineBytes(part)) * kLineByteSeconds /
         peers::LineSpanSeconds(part);
}

struct LineFigure {
  double share = 0;
  size_t frames = 0;
};

LineFigure MeasureLine(asio::io_context& io, const peers::Simulator& sim, double seconds) {
  const size_t from = sim.Frames().size();
  Pump(io, seconds);
  const std::vector<LoggedFrame> frames = sim.Frames();
  return {LineShare(frames, from, frames.size()), frames.size() - from};
}

struct PageTraffic {
  double bytes_per_s = 0;
  double rects_per_s = 0;
  // Of the bytes a second: PNG rectangles, text cells, pixel runs.
  double png_per_s = 0;
  double cells_per_s = 0;
  double runs_per_s = 0;
};

PageTraffic TrafficOf(asio::io_context& io, const PageSocket& page, double seconds) {
  const uint64_t bytes = page.bytes();
  const int rects = page.rects();
  const std::array<uint64_t, 3> kinds = {page.kind_bytes(1), page.kind_bytes(3),
                                         page.kind_bytes(4)};
  const double start_s = SteadySeconds();
  Pump(io, seconds);
  const double span_s = SteadySeconds() - start_s;
  auto per_s = [&](uint64_t now, uint64_t then) {
    return static_cast<double>(now - then) / span_s;
  };
  return {per_s(page.bytes(), bytes), (page.rects() - rects) / span_s,
          per_s(page.kind_bytes(1), kinds[0]), per_s(page.kind_bytes(3), kinds[1]),
          per_s(page.kind_bytes(4), kinds[2])};
}

// Two rows of the figures: the bytes and messages a second, then the bytes by kind.
void PrintTraffic(const std::string& what, const PageTraffic& traffic) {
  std::printf("| bytes a second to one page, %s (picture messages a second) | %.1f (%.1f) |\n",
              what.c_str(), traffic.bytes_per_s, traffic.rects_per_s);
  std::printf("| of which text cells, pixel runs, PNG rectangles | %.1f, %.1f, %.1f |\n",
              traffic.cells_per_s, traffic.runs_per_s, traffic.png_per_s);
}

size_t FramesOf(const std::vector<LoggedFrame>& frames, size_t from, uint8_t opcode) {
  return static_cast<size_t>(
      std::count_if(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(),
                    [&](const LoggedFrame& f) { return f.request[4] == opcode; }));
}

// The first frame with this opcode at or after index `from`, waiting for it.
std::optional<LoggedFrame> FirstFrameOf(asio::io_context& io, const peers::Simulator& sim,
                                        size_t from, uint8_t opcode) {
  std::optional<LoggedFrame> found;
  PumpUntil(
      io,
      [&] {
        const std::vector<LoggedFrame> frames = sim.Frames();
        for (size_t i = from; i < frames.size(); ++i) {
          if (frames[i].request[4] == opcode) {
            found = frames[i];
            return true;
          }
        }
        return false;
      },
      kStartWaitS);
  return found;
}

// Milliseconds from each PgUp message written to its first step on the line.
std::vector<double> KeyToFrameMs(asio::io_context& io, const peers::Simulator& sim,
                                 PageSocket& page, int presses) {
  std::vector<double> ms;
  for (int i = 0; i < presses; ++i) {
    const size_t from = sim.Frames().size();
    page.Key("PageUp", "PageUp");
    PumpUntil(
        io, [&] { return page.Idle(); }, kStartWaitS);
    const double sent_s = sim.SimSeconds(SteadySeconds());
    const std::optional<LoggedFrame> step = FirstFrameOf(io, sim, from, kFineStepOpcode);
    if (!step) throw std::runtime_error("a PgUp from the page sent no step");
    ms.push_back((step->time_s - sent_s) * 1000.0);
    Pump(io, kStepBurstS);
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

// From the main screen into a running manual scan: 14 to 14.12 MHz in 1 kHz steps, looping,
// no wait at the end, S-pause at S9.
void StartAScan(asio::io_context& io, PageSocket& page) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"NumpadMultiply", "*"}, {"KeyS", "s"},      {"Digit1", "1"}, {"Digit4", "4"},
      {"Enter", "Enter"},      {"Digit1", "1"},    {"Digit4", "4"}, {"Digit1", "1"},
      {"Digit2", "2"},         {"Enter", "Enter"}, {"Digit0", "0"}, {"Digit1", "1"},
      {"Enter", "Enter"},      {"Digit2", "2"},    {"KeyY", "y"},   {"KeyN", "n"},
      {"Digit9", "9"}};
  for (const auto& [code, key] : keys) {
    page.Key(code, key);
    Pump(io, kKeyGapS);
  }
}

std::string Median(const std::vector<double>& sorted) {
  if (sorted.empty()) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", sorted[sorted.size() / 2]);
  return text;
}

void Measure(const peers::Tools& tools, const Options& options) {
  asio::io_context io;
  const peers::Simulator sim(tools, "web");
  const int port = FreePort(io);
  const WebPelmo pelmo(tools, sim.pty(), port);
  const std::string token = pelmo.Token();

  // The title screen is passed from the first page; the main screen's poll then runs.
  PageSocket first(io, port, token);
  if (!first.Open(io)) throw std::runtime_error("the first page could not connect");
  first.Key("Enter", "Enter");
  Pump(io, kSettleS * 2);
  const LineFigure one_page = MeasureLine(io, sim, options.seconds);
  const PageTraffic idle = TrafficOf(io, first, options.seconds);
  // ESC shows the S-graph in the lower area, a bar a poll; ESC again the menu.
  first.Key("Escape", "Escape");
  Pump(io, kSettleS);
  const PageTraffic graph = TrafficOf(io, first, options.seconds);
  first.Key("Escape", "Escape");
  Pump(io, kSettleS);

  PageSocket second(io, port, token);
  if (!second.Open(io)) throw std::runtime_error("the second page could not connect");
  Pump(io, kSettleS);
  const LineFigure two_pages = MeasureLine(io, sim, options.seconds);

  const std::vector<double> key_ms = KeyToFrameMs(io, sim, first, options.presses);

  StartAScan(io, first);
  Pump(io, kSettleS);
  const size_t scan_from = sim.Frames().size();
  const PageTraffic scan = TrafficOf(io, first, options.seconds);
  // The scan sets the main VFO's frequency at every step.
  const size_t scan_steps = FramesOf(sim.Frames(), scan_from, kSetFrequencyOpcode);

  std::printf("| what | figure |\n|---|---|\n");
  PrintTraffic("idle main screen", idle);
  PrintTraffic("main screen with the S-graph", graph);
  PrintTraffic("running scan (" + std::to_string(scan_steps) + " scan steps)", scan);
  std::printf(
      "| key message to its first frame on the line, ms (median, min, max of %zu) | %s, "
      "%.1f, %.1f |\n",
      key_ms.size(), Median(key_ms).c_str(), key_ms.front(), key_ms.back());
  std::printf("| line share of the poll, one page watching (%zu frames) | %.4f |\n",
              one_page.frames, one_page.share);
  std::printf("| line share of the poll, two pages watching (%zu frames) | %.4f |\n",
              two_pages.frames, two_pages.share);
  std::printf("| pictures drawn by the second page | %d |\n", second.rects());
}

fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  if (argc % 2 == 0) return std::nullopt;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (value <= 0) return std::nullopt;
    if (name == "--seconds") {
      options.seconds = value;
    } else if (name == "--presses") {
      options.presses = static_cast<int>(value);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace
}  // namespace pelmo

int main(int argc, char** argv) {
  const std::optional<pelmo::Options> options = pelmo::ReadOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--seconds S] [--presses N]\n", argv[0]);
    return 2;
  }
  pelmo::peers::Tools tools;
  tools.simulator = pelmo::BuildDir() / "sim" / "ft1000d-sim";
  tools.pelmo = pelmo::BuildDir() / "app" / "pelmo";
  for (const auto& built : {tools.simulator, tools.pelmo}) {
    if (!std::filesystem::exists(built)) {
      std::fprintf(stderr, "web_bench: %s is not built\n", built.c_str());
      return 1;
    }
  }
  std::printf("command: %s\n\n", pelmo::bench::CommandLine(argc, argv).c_str());
  try {
    const pelmo::peers::WorkDirectory work("pelmo-web-bench-");
    tools.work_dir = work.path;
    pelmo::Measure(tools, *options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
