#include "device/sound/voc_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pelmo {
namespace {

constexpr std::string_view kSignature = "Creative Voice File\x1a";
constexpr size_t kHeaderBytes = 26;
constexpr size_t kDataOffsetAt = 20;
constexpr size_t kVersionAt = 22;
constexpr size_t kCheckAt = 24;
// The header's check value is this plus the one's complement of the version.
constexpr uint32_t kCheckBase = 0x1234;
// A block: its type, then its length in three bytes (the terminator has neither length nor body).
constexpr size_t kBlockHeaderBytes = 4;

enum class BlockType : uint8_t {
  kTerminator = 0,
  kSoundData = 1,
  kContinuation = 2,
  kSilence = 3,
  kMarker = 4,
  kText = 5,
  kRepeatStart = 6,
  kRepeatEnd = 7,
  kExtended = 8,
  kNewSoundData = 9,
};

// The shortest body of each block that has fields.
constexpr size_t kSoundDataFieldBytes = 2;      // time constant, codec
constexpr size_t kSilenceBytes = 3;             // length - 1, time constant
constexpr size_t kRepeatStartBytes = 2;         // count
constexpr size_t kExtendedBytes = 4;            // time constant, codec, stereo flag
constexpr size_t kNewSoundDataFieldBytes = 12;  // rate, bits, channels, codec, reserved

// Rates from time constants: one byte for the original cards, two for the extended block (whose
// rate counts every channel's samples).
constexpr uint32_t kTimeConstantClockHz = 1000000;
constexpr uint32_t kExtendedClockHz = 256000000;
// What sox leaves out of a type-9 block's length.
constexpr size_t kSoxShortfall = 8;
// A repeat count of this many means "for ever"; a prompt that is waited for plays it once.
constexpr uint32_t kEndlessRepeat = 0xFFFF;

struct Codec {
  uint16_t code;
  std::string_view name;
  std::optional<SampleFormat> format;  // nullopt: not played
};

constexpr std::array<Codec, 8> kCodecs = {{
    {0x0000, "8-bit unsigned PCM", SampleFormat::kUnsigned8},
    {0x0001, "4-bit Creative ADPCM", std::nullopt},
    {0x0002, "2.6-bit Creative ADPCM", std::nullopt},
    {0x0003, "2-bit Creative ADPCM", std::nullopt},
    {0x0004, "16-bit signed PCM", SampleFormat::kSigned16},
    {0x0006, "A-law", std::nullopt},
    {0x0007, "mu-law", std::nullopt},
    {0x0200, "4-bit ADPCM", std::nullopt},
}};

struct SoundFormat {
  int rate_hz = 0;
  int channels = 1;
  SampleFormat format = SampleFormat::kUnsigned8;
};

// What the extended block says about the next sound block.
struct Extended {
  uint32_t rate_hz;
  int channels;
  uint16_t codec;
};

// A repeat loop: the samples from `first_sample` on are played `more_times` more times at its end.
struct Repeat {
  size_t first_sample;
  uint32_t more_times;
};

using Fault = std::optional<DecodeFault>;

Fault Refused(std::string message) { return DecodeFault{std::move(message)}; }

std::string Hex(uint32_t value) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

int TimeConstantRate(uint32_t time_constant) {
  return static_cast<int>(kTimeConstantClockHz / (256 - time_constant));
}

class VocDecoder {
 public:
  explicit VocDecoder(std::string_view bytes) : bytes_(bytes) {}

  SoundDecode Decode() {
    if (Fault fault = DecodeAll()) return *fault;
    if (rate_hz_ == 0) return DecodeFault{"the file holds no sound"};
    return DecodedSound{std::move(samples_), rate_hz_};
  }

 private:
  Fault DecodeAll() {
    if (bytes_.size() < kHeaderBytes || bytes_.substr(0, kSignature.size()) != kSignature) {
      return Refused("not a Creative Voice File (its first bytes are not \"Creative Voice File\")");
    }
    const uint32_t data_offset = LittleEndian(bytes_, kDataOffsetAt, 2);
    const uint32_t version = LittleEndian(bytes_, kVersionAt, 2);
    const uint32_t check = LittleEndian(bytes_, kCheckAt, 2);
    if (check != ((~version + kCheckBase) & 0xFFFF)) {
      return Refused("bad header: the check value " + Hex(check) + " does not match version " +
                     Hex(version));
    }
    if (data_offset < kHeaderBytes) {
      return Refused("bad header: the sound data would start at byte " +
                     std::to_string(data_offset) + ", inside the header");
    }
    if (data_offset > bytes_.size()) {
      return Refused("truncated: the sound data should start at byte " +
                     std::to_string(data_offset) + " of a file of " +
                     std::to_string(bytes_.size()) + " bytes");
    }
    size_t at = data_offset;
    while (at < bytes_.size()) {
      const auto type = static_cast<BlockType>(static_cast<uint8_t>(bytes_[at]));
      if (type == BlockType::kTerminator) break;
      if (bytes_.size() - at < kBlockHeaderBytes) {
        return Refused("truncated: the block at byte " + std::to_string(at) + " is cut short");
      }
      const size_t body_at = at + kBlockHeaderBytes;
      size_t length = LittleEndian(bytes_, at + 1, 3);
      if (type == BlockType::kNewSoundData) length = NewSoundDataLength(body_at, length);
      if (length > bytes_.size() - body_at) {
        return Refused("truncated: the block of type " +
                       std::to_string(static_cast<uint8_t>(bytes_[at])) + " at byte " +
                       std::to_string(at) + " needs " + std::to_string(length) +
                       " bytes, the file holds " + std::to_string(bytes_.size() - body_at));
      }
      if (Fault fault = Block(type, bytes_.substr(body_at, length), at)) return fault;
      at = body_at + length;
    }
    return std::nullopt;
  }

  // sox writes the length of a type-9 block 8 bytes short, as though its fields were 4 bytes
  // and not 12, so the block's last 4 samples (16-bit) seem to be the next block. Such a block
  // is known by where it ends: no block starts at its written end, but one does 8 bytes on.
  size_t NewSoundDataLength(size_t body_at, size_t written) const {
    if (IsBlockStart(body_at + written)) return written;
    if (IsBlockStart(body_at + written + kSoxShortfall)) return written + kSoxShortfall;
    return written;
  }

  // Whether a block (or the end of the file) can start here: a terminator, or a known type
  // whose length fits in the file.
  bool IsBlockStart(size_t at) const {
    if (at == bytes_.size()) return true;
    if (at > bytes_.size()) return false;
    const auto type = static_cast<uint8_t>(bytes_[at]);
    if (type == static_cast<uint8_t>(BlockType::kTerminator)) return true;
    if (type > static_cast<uint8_t>(BlockType::kNewSoundData)) return false;
    if (bytes_.size() - at < kBlockHeaderBytes) return false;
    return LittleEndian(bytes_, at + 1, 3) <= bytes_.size() - at - kBlockHeaderBytes;
  }

  Fault Block(BlockType type, std::string_view body, size_t at) {
    const auto too_short = [&](std::string_view what) {
      return Refused("the " + std::string(what) + " block at byte " + std::to_string(at) +
                     " is too short (" + std::to_string(body.size()) + " bytes)");
    };
    switch (type) {
      case BlockType::kSoundData:
        if (body.size() < kSoundDataFieldBytes) return too_short("sound data");
        return SoundData(body);
      case BlockType::kContinuation:
        if (!last_format_) {
          return Refused("the continuation block at byte " + std::to_string(at) +
                         " follows no sound data");
        }
        return AddSamples(body, *last_format_);
      case BlockType::kSilence:
        if (body.size() < kSilenceBytes) return too_short("silence");
        return Silence(LittleEndian(body, 0, 2) + 1, LittleEndian(body, 2, 1));
      case BlockType::kRepeatStart:
        if (body.size() < kRepeatStartBytes) return too_short("repeat");
        return RepeatStart(LittleEndian(body, 0, 2), at);
      case BlockType::kRepeatEnd:
        return RepeatEnd();
      case BlockType::kExtended:
        if (body.size() < kExtendedBytes) return too_short("extended");
        return ExtendedBlock(body, at);
      case BlockType::kNewSoundData:
        if (body.size() < kNewSoundDataFieldBytes) return too_short("sound data");
        return NewSoundData(body);
      case BlockType::kTerminator:
      case BlockType::kMarker:
      case BlockType::kText:
        break;
    }
    // Markers, texts and block types of later cards say nothing about the sound.
    return std::nullopt;
  }

  // Type 1: the original cards' sound data, or the data an extended block has described.
  Fault SoundData(std::string_view body) {
    SoundFormat format;
    uint16_t codec = static_cast<uint8_t>(body[1]);
    if (extended_) {
      codec = extended_->codec;
      format.channels = extended_->channels;
      format.rate_hz = static_cast<int>(extended_->rate_hz);
      extended_.reset();
    } else {
      format.rate_hz = TimeConstantRate(static_cast<uint8_t>(body[0]));
    }
    const auto sample_format = FormatOf(codec);
    if (const auto* fault = std::get_if<DecodeFault>(&sample_format)) return *fault;
    format.format = std::get<SampleFormat>(sample_format);
    return StartSound(format, body.substr(kSoundDataFieldBytes));
  }

  // Type 9: the later cards' sound data, with its rate, sample size and channels written out.
  Fault NewSoundData(std::string_view body) {
    const uint32_t rate_hz = LittleEndian(body, 0, 4);
    const int bits = static_cast<uint8_t>(body[4]);
    const int channels = static_cast<uint8_t>(body[5]);
    const auto sample_format = FormatOf(static_cast<uint16_t>(LittleEndian(body, 6, 2)));
    if (const auto* fault = std::get_if<DecodeFault>(&sample_format)) return *fault;
    const SampleFormat format = std::get<SampleFormat>(sample_format);
    const int format_bits = static_cast<int>(BytesPerSample(format)) * 8;
    if (bits != format_bits) {
      return Refused("sound data of " + std::to_string(bits) + "-bit samples in " +
                     std::to_string(format_bits) + "-bit PCM");
    }
    if (channels < 1 || channels > 2) {
      return Refused("sound data of " + std::to_string(channels) + " channels");
    }
    if (rate_hz > kMaxSoundRateHz) return BadRate(rate_hz);
    return StartSound({static_cast<int>(rate_hz), channels, format},
                      body.substr(kNewSoundDataFieldBytes));
  }

  static std::variant<SampleFormat, DecodeFault> FormatOf(uint16_t codec) {
    for (const Codec& row : kCodecs) {
      if (row.code != codec) continue;
      if (row.format) return *row.format;
      return DecodeFault{std::string(row.name) +
                         " sound data is not played (only 8-bit unsigned and 16-bit signed PCM)"};
    }
    return DecodeFault{"sound data in the unknown codec " + Hex(codec)};
  }

  Fault StartSound(const SoundFormat& format, std::string_view data) {
    if (format.rate_hz < kMinSoundRateHz || format.rate_hz > kMaxSoundRateHz) {
      return BadRate(static_cast<uint32_t>(format.rate_hz));
    }
    last_format_ = format;
    return AddSamples(data, format);
  }

  // Type 8: the rate and channels of the next type-1 block, in place of its own time constant.
  Fault ExtendedBlock(std::string_view body, size_t at) {
    const uint32_t time_constant = LittleEndian(body, 0, 2);
    const int stereo_flag = static_cast<uint8_t>(body[3]);
    if (stereo_flag > 1) {
      return Refused("the extended block at byte " + std::to_string(at) + " has the stereo flag " +
                     std::to_string(stereo_flag));
    }
    const int channels = stereo_flag + 1;
    const uint32_t rate_hz =
        kExtendedClockHz / (65536 - time_constant) / static_cast<uint32_t>(channels);
    if (rate_hz < kMinSoundRateHz || rate_hz > kMaxSoundRateHz) return BadRate(rate_hz);
    extended_ = Extended{rate_hz, channels, static_cast<uint8_t>(body[2])};
    return std::nullopt;
  }

  Fault Silence(uint32_t count, uint32_t time_constant) {
    const int rate_hz = TimeConstantRate(time_constant);
    if (rate_hz > kMaxSoundRateHz) return BadRate(static_cast<uint32_t>(rate_hz));
    if (rate_hz_ == 0) rate_hz_ = rate_hz;
    const size_t added = ResampledCount(count, rate_hz, rate_hz_);
    if (Fault fault = Room(added)) return fault;
    samples_.resize(samples_.size() + added, 0);
    return std::nullopt;
  }

  Fault RepeatStart(uint32_t count, size_t at) {
    if (repeat_) {
      return Refused("the repeat at byte " + std::to_string(at) + " starts inside another");
    }
    repeat_ = Repeat{samples_.size(), count == kEndlessRepeat ? 0 : count};
    return std::nullopt;
  }

  // The loop's sound is copied rather than decoded again: that costs no more than the samples
  // it makes, however many blocks the loop has.
  Fault RepeatEnd() {
    if (!repeat_) return std::nullopt;  // an end with no start repeats nothing
    const size_t first = repeat_->first_sample;
    const size_t loop_samples = samples_.size() - first;
    const uint32_t more_times = repeat_->more_times;
    repeat_.reset();
    if (loop_samples == 0 || more_times == 0) return std::nullopt;
    if (loop_samples > MaxSoundSamples(rate_hz_) / more_times) return TooLong();
    if (Fault fault = Room(loop_samples * more_times)) return fault;
    for (uint32_t i = 0; i < more_times; ++i) {
      samples_.insert(samples_.end(), samples_.begin() + static_cast<long>(first),
                      samples_.begin() + static_cast<long>(first + loop_samples));
    }
    return std::nullopt;
  }

  Fault AddSamples(std::string_view data, const SoundFormat& format) {
    if (rate_hz_ == 0) rate_hz_ = format.rate_hz;
    const size_t frames = data.size() / (BytesPerSample(format.format) * format.channels);
    if (Fault fault = Room(ResampledCount(frames, format.rate_hz, rate_hz_))) return fault;
    const std::vector<int16_t> mono = MonoSamples(data, format.format, format.channels);
    const std::vector<int16_t> added = Resampled(mono, format.rate_hz, rate_hz_);
    samples_.insert(samples_.end(), added.begin(), added.end());
    return std::nullopt;
  }

  Fault Room(size_t added) const {
    if (added > MaxSoundSamples(rate_hz_) - samples_.size()) return TooLong();
    return std::nullopt;
  }

  static Fault TooLong() {
    return Refused("the sound lasts more than " + std::to_string(kMaxSoundSeconds) + " seconds");
  }

  static Fault BadRate(uint32_t rate_hz) {
    return Refused("a sample rate of " + std::to_string(rate_hz) + " Hz");
  }

  std::string_view bytes_;
  std::vector<int16_t> samples_;
  int rate_hz_ = 0;  // the first sound's or silence's; everything after is brought to it
  std::optional<SoundFormat> last_format_;
  std::optional<Extended> extended_;
  std::optional<Repeat> repeat_;
};

}  // namespace

SoundDecode DecodeVocFile(std::string_view bytes) { return VocDecoder(bytes).Decode(); }

}  // namespace pelmo
