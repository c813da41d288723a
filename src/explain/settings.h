// What a stream of MIDI sets on the synthesizer, as one canonical script: a model of the
// synthesizer's state fed by resets, XG parameter changes and bulk dumps, GS data sets, and
// bank selects and program changes, then written back parameter by parameter in address
// order, each as the command that sends exactly it (found in the command table read
// backwards, so every row the table gains is known here with no code of its own).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/run_state.h"
#include "explain/decoder.h"
#include "explain/defaults.h"

namespace kelvane {

// The reset last seen, which sets every parameter to its defaults.
enum class SettingsReset { kNone, kXg, kGs, kGm };

class SynthesizerState {
 public:
  explicit SynthesizerState(uint8_t device_number) : device_number_(device_number) {}

  // One complete message (a channel message with its status byte, a whole SysEx).
  void Apply(std::string_view message);
  // Bytes that make no message, or a part of a SysEx too long to be held: kept as they are.
  void KeepUnmodelled(std::string_view bytes, bool whole = false);

  SettingsReset reset() const { return reset_; }
  // The bytes set since the last reset, by address (ah am al as one number).
  const std::map<uint32_t, uint8_t>& values(AddressSpace space) const {
    return space == AddressSpace::kXg ? xg_ : gs_;
  }
  // Bit n: drum setup n was reset by a drum setup reset since the last reset.
  unsigned drum_resets() const { return drum_resets_; }

  struct Unmodelled {
    std::string bytes;
    bool whole = true;  // a complete message
    // A channel message or a system common or real-time one: what a song plays (notes,
    // controllers, clock) rather than a setting the model keeps; --changes leaves these out.
    bool PlaysOnly() const;
  };
  // What set no modelled parameter, in the order it came.
  std::vector<Unmodelled> unmodelled() const;

 private:
  bool ApplyXgParameterChange(std::string_view message);
  bool ApplyXgBulkDump(std::string_view message);
  bool ApplyGsDataSet(std::string_view message);
  bool ApplyChannelMessage(std::string_view message);
  void SetXg(uint32_t address, uint8_t value);
  void Reset(SettingsReset reset);
  void ResetDrumSetup(unsigned setup);
  uint8_t PartValue(unsigned part, uint8_t low) const;
  void ChangeProgram(unsigned part, uint8_t program);

  uint8_t device_number_;
  SettingsReset reset_ = SettingsReset::kNone;
  std::map<uint32_t, uint8_t> xg_;
  std::map<uint32_t, uint8_t> gs_;
  unsigned drum_resets_ = 0;
  std::vector<std::optional<Unmodelled>> unmodelled_;  // empty: taken back
  // A bank select waits for the next program change on its channel: its value, and where
  // it stands among the unmodelled messages until that change takes it.
  struct PendingBank {
    uint8_t value;
    size_t unmodelled;
  };
  std::optional<PendingBank> pending_msb_[16];
  std::optional<PendingBank> pending_lsb_[16];
};

// Writes a state as script lines. The parameter widths come from the command table: every
// command of one parameter change, and every value rule of more than one byte, says how many
// data bytes its address takes; any other address takes one.
class SettingsWriter {
 public:
  explicit SettingsWriter(const CommandDecoder& decoder);

  // The lines, below the header, that set `state`: the MODE line after a reset, every
  // parameter in address order (XG, then GS), each drum setup reset right before its setup,
  // then the unmodelled messages. `changes_only`: what equals its confirmed default, the
  // drum setup resets, and the channel, common and real-time messages (PlaysOnly) left out.
  std::vector<std::string> Lines(const SynthesizerState& state, bool changes_only) const;

  // A bulk dump's parameters as the lines that would set them ("P_VOLUME=0=64"), for a dump
  // of a known block with a right checksum for the decoder's device; nothing otherwise.
  std::vector<std::string> BulkDumpLines(std::string_view dump) const;

 private:
  size_t Width(AddressSpace space, uint32_t address) const;
  void AddParameterLines(std::vector<std::string>& lines, const SynthesizerState& state,
                         AddressSpace space, bool changes_only) const;

  const CommandDecoder& decoder_;
  std::map<uint32_t, size_t> xg_widths_;
  std::map<uint32_t, size_t> gs_widths_;
};

struct SettingsRequest {
  std::vector<std::string> items;  // as given: files, "-", or items run into a capture
  bool changes_only = false;
};

// Reads every item (byte files and .mid files as they are, scripts and other items run
// into a capture in memory, nothing sent) and writes the script to `script`. Warnings count
// in `run`; a file that cannot be read ends the run as for any item.
void WriteSettings(RunState& run, Console& script, const SettingsRequest& request);
// The same with the command table read backwards already, for the run's device.
void WriteSettings(RunState& run, Console& script, const SettingsRequest& request,
                   const CommandDecoder& decoder);

}  // namespace kelvane
