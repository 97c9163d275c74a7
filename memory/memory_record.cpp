/*
 * Asks the radio for a channel's 16-byte record and works out frequency, clarifier offset and skip
 * mark from its bytes.
 */
#include "memory/memory_record.h"

#include <algorithm>
#include <vector>

#include "link/command_set.h"
#include "link/status_decoding.h"

namespace pelmo {

bool IsSkipMark(uint8_t byte15) {
  return std::find(kSkipMarkValues.begin(), kSkipMarkValues.end(), byte15) != kSkipMarkValues.end();
}

int64_t RecordFrequency10Hz(const MemoryChannelRecord& record) {
  // Bytes 21, 190, 104 give 1'376'256 + 48'640 + 104 = 1'425'000.
  return (int64_t{record[1]} << 16) | (int64_t{record[2]} << 8) | record[3];
}

int RecordOffset10Hz(const MemoryChannelRecord& record) {
  return ClarifierOffset10Hz(record[5], record[6]);
}

MemoryChannelRecord ReadChannelRecord(RadioLink& link, int channel) {
  MemoryChannelRecord record{};
  const std::vector<uint8_t> reply = link.Exchange(ChannelRecordRequest(channel));
  // The reply must hold at least 16 bytes; copy_n does not check its length.
  std::copy_n(reply.begin(), record.size(), record.begin());
  return record;
}

}  // namespace pelmo
