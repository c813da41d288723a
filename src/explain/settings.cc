// The state model of the synthesizer and the canonical script of what it holds.
#include "explain/settings.h"

#include <algorithm>

#include "commands/command_table.h"
#include "commands/frames.h"
#include "commands/interpreter.h"
#include "commands/scripts.h"
#include "commands/xg_blocks.h"
#include "common/hex.h"
#include "common/midi_stream.h"
#include "common/stop.h"
#include "common/text.h"
#include "explain/explain.h"
#include "mpu/registers.h"
#include "mpu/sender.h"
#include "system/byte_file.h"

namespace kelvane {
namespace {

uint8_t At(std::string_view bytes, size_t index) {
  return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
}

uint32_t AddressAt(std::string_view bytes, size_t at) {
  return uint32_t{At(bytes, at)} << 16 | uint32_t{At(bytes, at + 1)} << 8 | At(bytes, at + 2);
}

bool AllDataBytes(std::string_view bytes) {
  return std::ranges::all_of(bytes, [](char byte) { return static_cast<uint8_t>(byte) < 0x80; });
}

// The XG addresses that do something rather than hold a value.
constexpr uint32_t kXgDrumSetupReset = 0x00007D;
constexpr uint32_t kXgSystemOn = 0x00007E;
constexpr uint32_t kXgAllParameterReset = 0x00007F;
constexpr uint32_t kGsModeSet = 0x40007F;  // data 00: GS reset

constexpr uint32_t kMultiPart = 0x080000;
constexpr uint8_t kBankMsb = 0x01;
constexpr uint8_t kBankLsb = 0x02;
constexpr uint8_t kProgram = 0x03;
constexpr uint8_t kReceiveChannel = 0x04;
constexpr uint8_t kPartMode = 0x07;
constexpr uint8_t kDrumSetupHigh = 0x30;  // setup n at 3n rr xx
constexpr unsigned kDrumSetups = 2;

uint32_t PartAddress(unsigned part, uint8_t low) { return kMultiPart | part << 8 | low; }

// The messages the script is written with, for device `device`.
std::string AsString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string XgParameterChange(uint8_t device, uint32_t address, std::string_view data) {
  return AsString(
      frames::XgParameterChange(device, frames::AddressOf(address), frames::BytesOf(data)));
}

std::string GsDataSet(uint8_t device, uint32_t address, std::string_view data) {
  return AsString(frames::GsDataSet(device, frames::AddressOf(address), frames::BytesOf(data)));
}

}  // namespace

bool SynthesizerState::Unmodelled::PlaysOnly() const {
  const uint8_t status = At(bytes, 0);
  return whole && status >= 0x80 && status != 0xF0 && status != 0xF7;
}

void SynthesizerState::KeepUnmodelled(std::string_view bytes, bool whole) {
  unmodelled_.push_back(Unmodelled{std::string(bytes), whole});
}

// A bank select that still waits counts only where a part receives its channel now: sent
// after the script's parameters, it would set nothing elsewhere.
std::vector<SynthesizerState::Unmodelled> SynthesizerState::unmodelled() const {
  std::vector<bool> left(unmodelled_.size(), false);
  for (unsigned channel = 0; channel < 16; ++channel) {
    bool received = false;
    for (unsigned part = 0; part < 16; ++part) {
      received = received || PartValue(part, kReceiveChannel) == channel;
    }
    for (const std::optional<PendingBank>& pending :
         {pending_msb_[channel], pending_lsb_[channel]}) {
      if (pending && !received) left[pending->unmodelled] = true;
    }
  }
  std::vector<Unmodelled> kept;
  for (size_t i = 0; i < unmodelled_.size(); ++i) {
    if (unmodelled_[i] && !left[i]) kept.push_back(*unmodelled_[i]);
  }
  return kept;
}

void SynthesizerState::Apply(std::string_view message) {
  if (message.empty()) return;
  const uint8_t status = At(message, 0);
  bool modelled = false;
  if (status >= 0x80 && status < 0xF0) {
    modelled = ApplyChannelMessage(message);
  } else if (status == 0xF0 && message.size() >= 6 && message.back() == '\xF7') {
    const uint8_t kind = At(message, 2);
    if (At(message, 1) == 0x43 && At(message, 3) == 0x4C && kind == (0x10 | device_number_)) {
      modelled = ApplyXgParameterChange(message);
    } else if (At(message, 1) == 0x43 && At(message, 3) == 0x4C && kind == device_number_) {
      modelled = ApplyXgBulkDump(message);
    } else if (At(message, 1) == 0x41 && kind == (0x10 | device_number_) &&
               At(message, 3) == 0x42 && At(message, 4) == 0x12) {
      modelled = ApplyGsDataSet(message);
    } else if (At(message, 1) == 0x7E && At(message, 3) == 0x09 && At(message, 4) == 0x01 &&
               message.size() == 6) {
      Reset(SettingsReset::kGm);  // GM System On: the drum setups too
      modelled = true;
    }
  }
  if (!modelled) KeepUnmodelled(message, true);
}

// F0 43 1n 4C ah am al data F7: each data byte to the next address up, within one low byte.
bool SynthesizerState::ApplyXgParameterChange(std::string_view message) {
  if (message.size() < 9) return false;
  const uint32_t address = AddressAt(message, 4);
  const std::string_view data = message.substr(7, message.size() - 8);
  if (!AllDataBytes(message.substr(4, message.size() - 5))) return false;
  if ((address & 0x7F) + data.size() > 0x80) return false;
  if (address == kXgSystemOn || address == kXgAllParameterReset) {
    if (data != std::string_view("\0", 1)) return false;
    Reset(SettingsReset::kXg);
    return true;
  }
  if (address == kXgDrumSetupReset) {
    if (data.size() != 1 || At(data, 0) >= kDrumSetups) return false;
    ResetDrumSetup(At(data, 0));
    drum_resets_ |= 1u << At(data, 0);
    return true;
  }
  // The actions take one byte of their own; a change that runs into them is not modelled.
  if (address < kXgDrumSetupReset && address + data.size() > kXgDrumSetupReset) return false;
  for (size_t k = 0; k < data.size(); ++k) SetXg(address + static_cast<uint32_t>(k), At(data, k));
  return true;
}

// F0 43 0n 4C bh bl ah am al data cs F7, of a known block, its count and checksum right.
bool SynthesizerState::ApplyXgBulkDump(std::string_view message) {
  if (message.size() < 11 || !XgBulkDumpIsWhole(frames::BytesOf(message))) return false;
  const XgAddress address{At(message, 6), At(message, 7), At(message, 8)};
  const XgBlockKind* kind = FindXgBlock(address);
  const size_t count = message.size() - 11;
  if (kind == nullptr || !TakesCount(*kind, count)) return false;
  const uint32_t start = AddressAt(message, 6);
  for (size_t k = 0; k < count; ++k) SetXg(start + static_cast<uint32_t>(k), At(message, 9 + k));
  return true;
}

// F0 41 1n 42 12 a a a data cs F7 with a right checksum; 40 00 7F = 00 is the GS reset.
bool SynthesizerState::ApplyGsDataSet(std::string_view message) {
  const std::optional<frames::GsMessage> set = frames::ReadGsDataSet(frames::BytesOf(message));
  if (!set || !set->checksum_right || !AllDataBytes(message.substr(5, message.size() - 6))) {
    return false;
  }
  const uint32_t address = AddressAt(message, 5);
  const std::string_view data = message.substr(8, set->data.size());
  if ((address & 0x7F) + data.size() > 0x80) return false;
  if (address <= kGsModeSet && address + data.size() > kGsModeSet) {
    if (address != kGsModeSet || data != std::string_view("\0", 1)) return false;
    Reset(SettingsReset::kGs);
    return true;
  }
  for (size_t k = 0; k < data.size(); ++k) gs_[address + static_cast<uint32_t>(k)] = At(data, k);
  return true;
}

// Bank selects wait for the next program change on their channel, which sets the bank and
// program of every part that receives the channel.
bool SynthesizerState::ApplyChannelMessage(std::string_view message) {
  const uint8_t status = At(message, 0);
  const unsigned channel = status & 0x0F;
  std::vector<unsigned> parts;
  for (unsigned part = 0; part < 16; ++part) {
    if (PartValue(part, kReceiveChannel) == channel) parts.push_back(part);
  }
  const bool bank_select = (status & 0xF0) == 0xB0 && message.size() == 3 &&
                           (At(message, 1) == 0x00 || At(message, 1) == 0x20);
  const bool program_change = (status & 0xF0) == 0xC0 && message.size() == 2;
  if (!bank_select && !program_change) return false;
  // What no part receives sets nothing now; kept, it would set a part once the script's
  // parameters (written before it) had set the receive channels as they end up.
  if (parts.empty()) return true;
  if (bank_select) {
    std::optional<PendingBank>& pending =
        At(message, 1) == 0x00 ? pending_msb_[channel] : pending_lsb_[channel];
    if (pending) unmodelled_[pending->unmodelled].reset();  // what it set is set again
    pending = PendingBank{At(message, 2), unmodelled_.size()};
    KeepUnmodelled(message, true);  // until a program change takes it
    return true;
  }
  for (unsigned part : parts) {
    if (pending_msb_[channel]) SetXg(PartAddress(part, kBankMsb), pending_msb_[channel]->value);
    if (pending_lsb_[channel]) SetXg(PartAddress(part, kBankLsb), pending_lsb_[channel]->value);
    SetXg(PartAddress(part, kProgram), At(message, 1));
  }
  for (std::optional<PendingBank>* pending : {&pending_msb_[channel], &pending_lsb_[channel]}) {
    if (*pending) unmodelled_[(*pending)->unmodelled].reset();
    pending->reset();
  }
  return true;
}

// A program change on a drum part sets its drum setup back to the kit's values.
void SynthesizerState::SetXg(uint32_t address, uint8_t value) {
  if ((address & 0xFFF0FF) == PartAddress(0, kProgram)) {
    const uint8_t mode = PartValue(address >> 8 & 0x0F, kPartMode);
    if (mode == 0x02 || mode == 0x03) ResetDrumSetup(mode - 0x02u);
  }
  xg_[address] = value;
}

void SynthesizerState::ResetDrumSetup(unsigned setup) {
  const uint32_t first = uint32_t{kDrumSetupHigh + setup} << 16;
  xg_.erase(xg_.lower_bound(first), xg_.lower_bound(first + 0x10000));
}

void SynthesizerState::Reset(SettingsReset reset) {
  reset_ = reset;
  xg_.clear();
  gs_.clear();
  drum_resets_ = 0;
  // A bank select that waited is forgotten with the rest.
  for (unsigned channel = 0; channel < 16; ++channel) {
    for (std::optional<PendingBank>* pending : {&pending_msb_[channel], &pending_lsb_[channel]}) {
      if (*pending) unmodelled_[(*pending)->unmodelled].reset();
      pending->reset();
    }
  }
}

uint8_t SynthesizerState::PartValue(unsigned part, uint8_t low) const {
  const uint32_t address = PartAddress(part, low);
  if (const auto it = xg_.find(address); it != xg_.end()) return it->second;
  return ConfirmedDefault(AddressSpace::kXg, address).value_or(0);
}

namespace {

constexpr uint8_t kReceiveNrpn = 0x37;
constexpr uint8_t kReceiveBankSelect = 0x40;

// The default a --changes script compares with: after GM System On, NRPN and bank select are
// not received.
std::optional<uint8_t> DefaultAfter(SettingsReset reset, AddressSpace space, uint32_t address) {
  const bool part = space == AddressSpace::kXg && (address & 0xFFF000) == kMultiPart;
  if (reset == SettingsReset::kGm && part &&
      ((address & 0xFF) == kReceiveNrpn || (address & 0xFF) == kReceiveBankSelect)) {
    return 0x00;
  }
  return ConfirmedDefault(space, address);
}

void Widen(std::map<uint32_t, size_t>& widths, uint32_t address, size_t width) {
  size_t& known = widths[address];
  known = std::max(known, width);
}

// The item that sends exactly `message`, else its raw lines with their comment.
void AddMessageLines(std::vector<std::string>& lines, const CommandDecoder& decoder,
                     std::string_view message, bool whole) {
  if (whole) {
    if (const DecodedCommand* command = decoder.CommandFor(message)) {
      lines.push_back(command->text);
      return;
    }
  }
  std::string comment = DescribeMessage(message, decoder.device_number());
  if (comment.empty()) comment = "no complete message";
  for (std::string& line : RawLines(message, comment)) lines.push_back(std::move(line));
}

std::string ResetMessage(SettingsReset reset, uint8_t device) {
  switch (reset) {
    case SettingsReset::kXg:
      return XgParameterChange(device, kXgSystemOn, std::string(1, '\0'));
    case SettingsReset::kGs:
      return GsDataSet(device, kGsModeSet, std::string(1, '\0'));
    case SettingsReset::kGm:
      return "\xF0\x7E\x7F\x09\x01\xF7";
    case SettingsReset::kNone:
      break;
  }
  return "";
}

}  // namespace

SettingsWriter::SettingsWriter(const CommandDecoder& decoder) : decoder_(decoder) {
  const uint8_t device = decoder.device_number();
  for (const DecodedCommand& command : decoder.commands()) {
    if (command.messages.size() != 1) continue;
    const std::string_view message = command.messages.front();
    if (message.size() >= 9 && At(message, 0) == 0xF0 && At(message, 1) == 0x43 &&
        At(message, 2) == (0x10 | device) && At(message, 3) == 0x4C) {
      Widen(xg_widths_, AddressAt(message, 4), message.size() - 8);
    } else if (message.size() >= 11 && At(message, 0) == 0xF0 && At(message, 1) == 0x41 &&
               At(message, 2) == (0x10 | device) && At(message, 4) == 0x12) {
      Widen(gs_widths_, AddressAt(message, 5), message.size() - 10);
    }
  }
  for (const Command& row : kCommands) {
    if (row.rule.bytes <= 1) continue;
    if (row.framing == Framing::kXg) Widen(xg_widths_, row.parameter, row.rule.bytes);
    if (row.framing == Framing::kGs) Widen(gs_widths_, row.parameter, row.rule.bytes);
    if (row.framing == Framing::kXgPart) {
      for (uint32_t part = 0; part < 16; ++part) {
        Widen(xg_widths_, row.parameter | part << 8, row.rule.bytes);
      }
    }
  }
}

size_t SettingsWriter::Width(AddressSpace space, uint32_t address) const {
  const std::map<uint32_t, size_t>& widths = space == AddressSpace::kXg ? xg_widths_ : gs_widths_;
  const auto it = widths.find(address);
  return it == widths.end() ? 1 : it->second;
}

// The parameter lines of one address space, in address order; in the XG space, the drum
// setup resets come right before the setups they reset.
void SettingsWriter::AddParameterLines(std::vector<std::string>& lines,
                                       const SynthesizerState& state, AddressSpace space,
                                       bool changes_only) const {
  const std::map<uint32_t, uint8_t>& values = state.values(space);
  const uint8_t device = decoder_.device_number();
  unsigned drum_resets = space == AddressSpace::kXg && !changes_only ? state.drum_resets() : 0;
  auto add_drum_resets_before = [&](uint32_t address) {
    for (unsigned setup = 0; setup < kDrumSetups; ++setup) {
      if ((drum_resets >> setup & 1) == 0 || address < (uint32_t{kDrumSetupHigh + setup} << 16)) {
        continue;
      }
      const std::string data(1, static_cast<char>(setup));
      AddMessageLines(lines, decoder_, XgParameterChange(device, kXgDrumSetupReset, data), true);
      drum_resets &= ~(1u << setup);
    }
  };
  for (auto it = values.begin(); it != values.end();) {
    const uint32_t address = it->first;
    add_drum_resets_before(address);
    const size_t width = Width(space, address);
    std::string data;
    auto next = it;
    while (data.size() < width && next != values.end() && next->first == address + data.size()) {
      data += static_cast<char>(next++->second);
    }
    if (data.size() != width) {  // not all of it set: each byte alone
      data.resize(1);
      next = std::next(it);
    }
    it = next;
    bool is_default = changes_only;
    for (size_t k = 0; k < data.size() && is_default; ++k) {
      is_default =
          DefaultAfter(state.reset(), space, address + static_cast<uint32_t>(k)) == At(data, k);
    }
    if (is_default) continue;
    AddMessageLines(lines, decoder_,
                    space == AddressSpace::kXg ? XgParameterChange(device, address, data)
                                               : GsDataSet(device, address, data),
                    true);
  }
  add_drum_resets_before(0xFFFFFF);
}

std::vector<std::string> SettingsWriter::Lines(const SynthesizerState& state,
                                               bool changes_only) const {
  std::vector<std::string> lines;
  if (state.reset() != SettingsReset::kNone) {
    AddMessageLines(lines, decoder_, ResetMessage(state.reset(), decoder_.device_number()), true);
  }
  for (AddressSpace space : {AddressSpace::kXg, AddressSpace::kGs}) {
    AddParameterLines(lines, state, space, changes_only);
  }
  for (const SynthesizerState::Unmodelled& message : state.unmodelled()) {
    if (changes_only && message.PlaysOnly()) continue;
    AddMessageLines(lines, decoder_, message.bytes, message.whole);
  }
  return lines;
}

std::vector<std::string> SettingsWriter::BulkDumpLines(std::string_view dump) const {
  SynthesizerState state(decoder_.device_number());
  state.Apply(dump);
  if (At(dump, 2) != decoder_.device_number() || !state.unmodelled().empty()) return {};
  return Lines(state, false);
}

}  // namespace kelvane
