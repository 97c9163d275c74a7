#include "link/radio_link.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "device/device_error.h"
#include "device/visible_text.h"
#include "device/word_wrap.h"
#include "link/status_decoding.h"

namespace pelmo {
namespace {

// Keys are taken in at least this often while a reply is awaited.
constexpr int kReadSliceMs = 20;
// Bytes read at a time while a late reply is drained.
constexpr size_t kDrainChunkBytes = 64;
// A drain ends after this long even when bytes keep coming.
constexpr double kDrainMaxSeconds = 1.0;
// A drain that ends only when the line is quiet.
constexpr size_t kUntilQuiet = std::numeric_limits<size_t>::max();

struct ScreenLine {
  int row;
  int col;
  const char* text;
};

constexpr ScreenLine kLinkErrorLines[] = {
    {3, 5, " *** COMM ERROR ***  Please Check One or More of The Following:"},
    {7, 2, "RF getting into the serial cable (if TX was just on before error)"},
    {9, 2, "Invalid Com Port selected ( Run Set-Up )  or"},
    {11, 2, "Radio or CAT interface not on / serial cable not connected / bad connections"},
    {13, 2, "This radio is not a FT-1000  or"},
    {14, 2, "You may not have Version 6 or later firmware in your FT-1000"},
    {15, 2, "( see radio manual on power-up options to check version )"},
    {17, 2, "The rs232c/ttl interface may be directional (can't send back data from radio)"},
    {18, 2, "( see manual for your interface )"},
};

// Every failure of the line is known as the line's, so the error handler tells it from a file's
// or a printer's failure with the same number.
DeviceError NotOpen() {
  return DeviceError(kErrDeviceUnavailable, "the radio link is not open", FailedDevice::kRadioLine);
}

}  // namespace

RadioLink::RadioLink(Console& console, ComPorts ports, PortOpener opener)
    : console_(console), ports_(std::move(ports)), opener_(std::move(opener)) {
  if (!opener_) {
    opener_ = [sim = ports_.sim](const std::string& name) { return OpenSerialPort(name, sim); };
  }
}

RadioLink::~RadioLink() = default;

void RadioLink::OpenLink(const std::string& config_com_port) {
  const char choice = config_com_port.empty() ? '\0' : config_com_port[0];
  if (choice != '1' && choice != '2') {
    console_.Beep();
    ShowLinkError("VOLK.CFG selects COM port \"" + VisibleText(config_com_port) +
                  "\"; only 1 and 2 can be used: press S on the title screen to choose one");
  }
  chosen_com_ = choice;
  const std::string& name = choice == '1' ? ports_.com1 : ports_.com2;
  try {
    port_ = opener_(name);
  } catch (const DeviceError& e) {
    // The port's own words say why; which COM port it was is known only here.
    throw DeviceError(e.number(), "COM" + std::string(1, choice) + " cannot be opened: " + e.what(),
                      FailedDevice::kRadioLine);
  }
  line_free_at_s_ = console_.MonotonicSeconds();
  trace_.Note("open COM" + std::string(1, choice) + " " + port_->Describe());
}

void RadioLink::Send(const Frame& frame) {
  if (!port_) throw NotOpen();
  if (bytes_owed_ > 0) {
    // What is left of the last reply is read and dropped, so that the next reply starts at its
    // first byte.
    trace_.Note("dropping " + std::to_string(bytes_owed_) + " reply bytes not read");
    ReadReply(bytes_owed_);
  }
  // This is a boundary between two exchanges: step keys pressed meanwhile go out first.
  console_.ServeKeyEvents();

  const int reply_length = ReplyLength(frame);
  if (reply_length > 0 && stale_bytes_possible_) {
    // A request asked again may have been answered twice, the late reply and the new one: what
    // comes before this request is written cannot be part of its reply.
    DrainLateReply(kUntilQuiet);
    stale_bytes_possible_ = false;
  }
  WriteFrame(frame);
  NoteTransmitFrame(frame);
  if (reply_length == 0 && observer_) observer_(frame, {});
  if (reply_length > 0) {
    observed_reply_.clear();
    request_ = frame;
    reply_length_ = reply_length;
    asked_again_ = false;
    bytes_owed_ = reply_length;
    reply_deadline_s_ = line_free_at_s_ + reply_length * kLineByteSeconds + kReplyGraceSeconds;
    console_.HoldKeyEvents();
  }
}

void RadioLink::WriteFrame(const Frame& frame) {
  const double now_s = console_.MonotonicSeconds();
  try {
    port_->Write(frame);
  } catch (const DeviceError& e) {
    trace_.Note(std::string("write failed: ") + e.what());
    throw e.OnTheRadioLine();
  }
  TraceFrame(frame);
  // The bytes queue behind whatever is still on its way out; a reply can only start after the
  // request's last byte has reached the radio.
  line_free_at_s_ =
      std::max(now_s, line_free_at_s_) + static_cast<double>(frame.size()) * kLineByteSeconds;
  console_.NoteActivity();
}

void RadioLink::NoteTransmitFrame(const Frame& frame) {
  if (frame[4] != opcode::kTransmit) return;
  transmitting_ = frame[3] != 0;
  keyed_by_frame_ = transmitting_;
}

void RadioLink::NoteReplyBytes(std::span<const uint8_t> bytes) {
  // Flag byte 1 is the first byte of the flags reply, whoever asked for it.
  const bool first_of_reply = bytes_owed_ == reply_length_;
  if (request_[4] == opcode::kReadFlags && first_of_reply && !bytes.empty()) {
    transmitting_ = FlagsSayTransmit(bytes[0]);
  }
}

void RadioLink::WaitUntilSent() {
  if (!port_) return;
  console_.WaitSeconds(line_free_at_s_ - console_.MonotonicSeconds());
}

std::vector<uint8_t> RadioLink::ReadReply(int n) {
  if (n <= 0) return {};
  if (!port_) throw NotOpen();
  if (n > bytes_owed_) {
    throw std::logic_error("reading " + std::to_string(n) + " reply bytes where " +
                           std::to_string(bytes_owed_) + " are owed");
  }
  std::vector<uint8_t> reply(static_cast<size_t>(n));
  try {
    size_t got = ReadUntilDeadline(reply);
    if (got < reply.size()) {
      if (asked_again_) ThrowLate(got, n);
      // The late bytes must never be taken for the bytes of a reply that follows: they are
      // drained, and the same request is asked again. Of its reply, the bytes the caller has
      // read from the late one are dropped, so each byte keeps its place.
      DrainLateReply(static_cast<size_t>(bytes_owed_) - got);
      AskAgain(static_cast<size_t>(reply_length_ - bytes_owed_));
      got = ReadUntilDeadline(reply);
      if (got < reply.size()) ThrowLate(got, n);
    }
  } catch (const DeviceError& e) {
    trace_.Note(e.what());
    EndExchange();
    throw e.OnTheRadioLine();
  }
  NoteReplyBytes(reply);
  bytes_owed_ -= n;
  console_.NoteActivity();
  if (observer_) {
    observed_reply_.insert(observed_reply_.end(), reply.begin(), reply.end());
    if (bytes_owed_ == 0) observer_(request_, observed_reply_);
  }
  if (bytes_owed_ == 0) {
    LineClearedByReply();
    console_.ReleaseKeyEvents();
    console_.ServeKeyEvents();
  }
  return reply;
}

void RadioLink::LineClearedByReply() {
  // The whole reply is here, so its request, and everything written before it, has left the
  // line: a radio that answers faster than 4800 baud (an unpaced simulator) must not leave the
  // line clock ahead, or every later deadline and wait would count time that never passes.
  line_free_at_s_ = std::min(line_free_at_s_, console_.MonotonicSeconds());
}

size_t RadioLink::ReadUntilDeadline(std::span<uint8_t> reply) {
  size_t got = 0;
  while (got < reply.size()) {
    const double left_s = reply_deadline_s_ - console_.MonotonicSeconds();
    const int wait_ms =
        left_s <= 0 ? 0 : std::clamp(static_cast<int>(std::ceil(left_s * 1000)), 1, kReadSliceMs);
    const size_t arrived = port_->Read(reply.subspan(got), wait_ms);
    if (arrived > 0) {
      TraceBytes('<', reply.subspan(got, arrived));
      got += arrived;
    }
    console_.PumpInput(0);
    // The exchange still owes bytes, so only what needs no line may be served meanwhile.
    console_.ServeLineFree();
    if (got < reply.size() && arrived == 0 && console_.MonotonicSeconds() >= reply_deadline_s_) {
      break;
    }
  }
  return got;
}

void RadioLink::DrainLateReply(size_t missing) {
  std::array<uint8_t, kDrainChunkBytes> scratch{};
  size_t drained = 0;
  const double start_s = console_.MonotonicSeconds();
  double quiet_until_s = start_s + kDrainQuietSeconds;
  while (drained < missing) {
    // A line that never falls quiet (noise) is left after a while: the next reply will be late
    // too, and the error handler takes over.
    const double left_s =
        std::min(quiet_until_s, start_s + kDrainMaxSeconds) - console_.MonotonicSeconds();
    if (left_s <= 0) break;
    const int wait_ms = std::clamp(static_cast<int>(std::ceil(left_s * 1000)), 1, kReadSliceMs);
    const size_t want = std::min(scratch.size(), missing - drained);
    const size_t arrived = port_->Read(std::span(scratch).first(want), wait_ms);
    if (arrived > 0) {
      TraceBytes('<', std::span(scratch).first(arrived));
      drained += arrived;
      quiet_until_s = console_.MonotonicSeconds() + kDrainQuietSeconds;
    }
    console_.PumpInput(0);
    console_.ServeLineFree();
  }
  trace_.Note("late reply: " + std::to_string(drained) + " bytes drained");
}

void RadioLink::AskAgain(size_t skip) {
  trace_.Note("asking again");
  asked_again_ = true;
  stale_bytes_possible_ = true;
  WriteFrame(request_);
  reply_deadline_s_ = line_free_at_s_ + reply_length_ * kLineByteSeconds + kReplyGraceSeconds;
  std::vector<uint8_t> read_before(skip);
  const size_t got = ReadUntilDeadline(read_before);
  if (got < skip) ThrowLate(got, static_cast<int>(skip));
}

void RadioLink::ThrowLate(size_t got, int n) {
  throw DeviceError(kErrDeviceTimeout,
                    "no reply in time from the radio on " + VisibleText(port_->Describe()) + ": " +
                        std::to_string(got) + " of " + std::to_string(n) + " bytes arrived");
}

bool RadioLink::IdentifyRadio() {
  // Bytes 4 and 5 of the flags reply name the radio; the flags themselves do not matter here.
  const std::vector<uint8_t> reply = Exchange(ReadFlags());
  identified_ = reply[3] == 0x10 && reply[4] == 0x00;
  return identified_;
}

void RadioLink::ShowLinkError(const std::string& cause) {
  std::string full_cause = cause;
  if (const std::string hint = UnnamedPortHint(); !hint.empty()) {
    full_cause += (full_cause.empty() ? "" : ". ") + hint;
  }
  // A failure while the screen is being shown must not bring it up again.
  if (!showing_link_error_) {
    showing_link_error_ = true;
    console_.ClearScreen();
    for (const auto& line : kLinkErrorLines) console_.WriteAt(line.row, line.col, line.text);
    WriteCause(full_cause);
  }
  CloseLink();
  throw ProgramEnd{1, full_cause.empty() ? std::string() : "pelmo: " + full_cause};
}

std::string RadioLink::UnnamedPortHint() const {
  if (chosen_com_ == 0 || identified_) return {};
  const bool com1 = chosen_com_ == '1';
  const std::string& chosen = com1 ? ports_.com1 : ports_.com2;
  const std::string& other = com1 ? ports_.com2 : ports_.com1;
  if (chosen != (com1 ? kDefaultCom1 : kDefaultCom2) ||
      other == (com1 ? kDefaultCom2 : kDefaultCom1)) {
    return {};
  }
  const std::string number(1, chosen_com_);
  const std::string other_number = com1 ? "2" : "1";
  return "VOLK.CFG chooses COM" + number + ", which nobody named (so it is " + chosen +
         "), but only COM" + other_number + " is named (" + VisibleText(other) +
         "): press S on the title screen to choose COM" + other_number + ", or name COM" + number +
         " with --com" + number;
}

void RadioLink::WriteCause(const std::string& cause) {
  if (cause.empty()) return;
  // The cursor stays where the check-list leaves it, as on the PC.
  const ScreenModel::CursorState cursor = console_.screen().SaveCursor();
  int row = kLinkErrorCauseFirstRow;
  for (const std::string& line : WordWrap("Cause: " + cause, kLinkErrorCauseWidth)) {
    if (row > kLinkErrorCauseLastRow) break;
    console_.WriteAt(row++, kLinkErrorCauseColumn, line);
  }
  console_.screen().RestoreCursor(cursor);
}

void RadioLink::CloseLink() {
  // Whatever happens next, no step-key frame may follow.
  console_.DisableKeyEvents();
  if (!port_) return;
  EndExchange();
  // Whichever way the program goes, the radio is not left on the air with nothing attached.
  if (may_be_transmitting()) WriteTransmitOff();
  trace_.Note("close");
  port_.reset();
}

void RadioLink::UnkeyAndCloseLink() {
  // No step-key frame may go out before or after the one that unkeys the radio.
  console_.DisableKeyEvents();
  if (port_) {
    if (bytes_owed_ > 0) {
      trace_.Note("forgetting " + std::to_string(bytes_owed_) + " reply bytes owed");
    }
    EndExchange();
    WriteTransmitOff();
  }
  CloseLink();
}

void RadioLink::UnkeyBeforeStop() {
  if (!port_ || !may_be_transmitting()) return;
  trace_.Note("transmit off before the program stops");
  WriteTransmitOff();
}

void RadioLink::WriteTransmitOff() {
  const Frame off = Transmit(false);
  try {
    port_->Write(off);
    TraceFrame(off);
  } catch (const std::exception& e) {
    trace_.Note(std::string("transmit off failed: ") + e.what());
    return;
  }
  transmitting_ = false;
  keyed_by_frame_ = false;
}

void RadioLink::StartTrace(const std::string& path) {
  trace_.Start(path, console_.MonotonicSeconds(), console_.DateText(), console_.TimeText());
}

void RadioLink::EndExchange() {
  if (bytes_owed_ == 0) return;
  bytes_owed_ = 0;
  console_.ReleaseKeyEvents();
}

void RadioLink::TraceBytes(char direction, std::span<const uint8_t> bytes) {
  if (trace_.active()) trace_.Bytes(direction, bytes, console_.MonotonicSeconds());
}

void RadioLink::TraceFrame(const Frame& frame) {
  if (trace_.active()) trace_.Bytes('>', frame, console_.MonotonicSeconds(), CommandName(frame));
}

}  // namespace pelmo
