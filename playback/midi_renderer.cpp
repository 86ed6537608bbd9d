// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/midi_renderer.h"

#include <QtDebug>
#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace {

constexpr int kStereo = 2;
// The most frames asked of the synthesizer in one call (its length is an int).
constexpr qint64 kMaxWriteFrames = 4096;

// Controllers that are not state to restore after a seek: the data entry and parameter numbers
// (restored as registered parameters below) and the channel mode messages, which act at once
// (all sound off, reset, all notes off, omni, mono, poly).
constexpr int kBankMsb = 0;
constexpr int kBankLsb = 32;
constexpr int kDataEntryMsb = 6;
constexpr int kDataEntryLsb = 38;
constexpr int kDataIncrement = 96;
constexpr int kNrpnLsb = 98;
constexpr int kNrpnMsb = 99;
constexpr int kRpnLsb = 100;
constexpr int kRpnMsb = 101;
constexpr int kResetAllControllers = 121;
constexpr int kFirstModeMessage = 120;
// Registered parameters restored: pitch bend range, fine tuning, coarse tuning.
constexpr int kRestoredRpns = 3;
constexpr int kNullParameter = 127;
constexpr int kUnset = -1;

constexpr int kVolume = 7;
constexpr int kBalance = 8;
constexpr int kPan = 10;
constexpr int kLsbOffset = 32;  // controllers 32–63 are the low bytes of 0–31
constexpr int kFirstSoundController = 70;
constexpr int kLastSoundController = 79;
constexpr int kFirstEffectDepth = 91;
constexpr int kLastEffectDepth = 95;

bool keptByReset(int number) {
  for (const int kept : {kBankMsb, kVolume, kBalance, kPan}) {
    if (number == kept || number == kept + kLsbOffset) {
      return true;
    }
  }
  return (number >= kFirstSoundController && number <= kLastSoundController) ||
         (number >= kFirstEffectDepth && number <= kLastEffectDepth);
}

bool isRestoredController(int number) {
  return number != kBankMsb && number != kBankLsb && number != kDataEntryMsb && number != kDataEntryLsb &&
         (number < kDataIncrement || number > kRpnMsb) && number < kFirstModeMessage;
}

// What playing up to a frame leaves on one channel.
struct ChannelState {
  std::array<int, 128> controllers;
  int program = kUnset;
  int pitchBend = kUnset;
  int pressure = kUnset;
  // The parameter the data entry controllers address: RPN MSB/LSB, or none after an NRPN.
  int rpnMsb = kNullParameter;
  int rpnLsb = kNullParameter;
  std::array<std::array<int, 2>, kRestoredRpns> rpnData;

  ChannelState() {
    controllers.fill(kUnset);
    for (auto& data : rpnData) {
      data.fill(kUnset);
    }
  }

  void take(const MidiEvent& event) {
    switch (event.status & 0xF0) {
      case 0xB0:
        takeController(event.data1, event.data2);
        break;
      case 0xC0:
        program = event.data1;
        break;
      case 0xD0:
        pressure = event.data1;
        break;
      case 0xE0:
        pitchBend = event.data1 | event.data2 << 7;
        break;
      default:
        break;  // notes and key pressure end with their notes
    }
  }

  void takeController(int number, int value) {
    if (number == kResetAllControllers) {
      // What "reset all controllers" resets (the recommended practice, as the synthesizer does
      // it): not the bank, volume, pan, balance, effect depths, sound controllers or the
      // registered parameters' values. What it resets goes back to the synthesizer's defaults.
      for (int n = 0; n < kFirstModeMessage; ++n) {
        if (!keptByReset(n)) {
          controllers[size_t(n)] = kUnset;
        }
      }
      pitchBend = kUnset;
      pressure = kUnset;
      rpnMsb = rpnLsb = kNullParameter;
      return;
    }
    if (number == kRpnMsb) {
      rpnMsb = value;
    } else if (number == kRpnLsb) {
      rpnLsb = value;
    } else if (number == kNrpnMsb || number == kNrpnLsb) {
      rpnMsb = rpnLsb = kNullParameter;  // data entry now goes to a non-registered parameter
    } else if (number == kDataEntryMsb || number == kDataEntryLsb) {
      if (rpnMsb == 0 && rpnLsb < kRestoredRpns) {
        rpnData[size_t(rpnLsb)][number == kDataEntryMsb ? 0 : 1] = value;
      }
    }
    controllers[size_t(number)] = value;
  }

  void sendTo(fluid_synth_t* synth, int channel) const {
    for (const int number : {kBankMsb, kBankLsb}) {
      if (controllers[size_t(number)] != kUnset) {
        fluid_synth_cc(synth, channel, number, controllers[size_t(number)]);
      }
    }
    if (program != kUnset) {
      fluid_synth_program_change(synth, channel, program);
    }
    for (int rpn = 0; rpn < kRestoredRpns; ++rpn) {
      const auto& data = rpnData[size_t(rpn)];
      if (data[0] == kUnset && data[1] == kUnset) {
        continue;
      }
      fluid_synth_cc(synth, channel, kRpnMsb, 0);
      fluid_synth_cc(synth, channel, kRpnLsb, rpn);
      if (data[0] != kUnset) {
        fluid_synth_cc(synth, channel, kDataEntryMsb, data[0]);
      }
      if (data[1] != kUnset) {
        fluid_synth_cc(synth, channel, kDataEntryLsb, data[1]);
      }
    }
    fluid_synth_cc(synth, channel, kRpnMsb, rpnMsb);
    fluid_synth_cc(synth, channel, kRpnLsb, rpnLsb);
    for (int number = 0; number < int(controllers.size()); ++number) {
      if (isRestoredController(number) && controllers[size_t(number)] != kUnset) {
        fluid_synth_cc(synth, channel, number, controllers[size_t(number)]);
      }
    }
    if (pitchBend != kUnset) {
      fluid_synth_pitch_bend(synth, channel, pitchBend);
    }
    if (pressure != kUnset) {
      fluid_synth_channel_pressure(synth, channel, pressure);
    }
  }
};

// FluidSynth's log is process-wide. Its errors go to Qt's log; its chatter (a preset a file
// asks for and the SoundFont lacks, say) is dropped.
void routeFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto toQt = [](int, const char* message, void*) { qWarning("FluidSynth: %s", message); };
    fluid_set_log_function(FLUID_PANIC, toQt, nullptr);
    fluid_set_log_function(FLUID_ERR, toQt, nullptr);
    for (const int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

}  // namespace

std::unique_ptr<MidiRenderer> MidiRenderer::create(MidiSong song, const QString& soundFont) {
  routeFluidLog();
  std::unique_ptr<fluid_settings_t, FluidSettingsDeleter> settings(new_fluid_settings());
  if (!settings) {
    return nullptr;
  }
  fluid_settings_setnum(settings.get(), "synth.sample-rate", kMidiSampleRate);
  fluid_settings_setint(settings.get(), "synth.polyphony", kPolyphony);
  // One thread at a time calls the synthesizer (see the class comment): no lock per call.
  fluid_settings_setint(settings.get(), "synth.threadsafe-api", 0);
  fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
  // No reverb and no chorus: their tails cannot be cleared, so after a seek the old place would
  // go on sounding through them; and they would double the synthesizer's cost.
  fluid_settings_setint(settings.get(), "synth.reverb.active", 0);
  fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
  // Locking the SoundFont's samples in memory needs a privilege users lack; it only warns.
  fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
  std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth(new_fluid_synth(settings.get()));
  if (!synth) {
    return nullptr;
  }
  const QByteArray path = soundFont.toLocal8Bit();
  if (fluid_synth_sfload(synth.get(), path.constData(), 1) == FLUID_FAILED) {
    return nullptr;
  }
  return std::unique_ptr<MidiRenderer>(
      new MidiRenderer(std::move(song), std::move(settings), std::move(synth)));
}

MidiRenderer::MidiRenderer(MidiSong song, std::unique_ptr<fluid_settings_t, FluidSettingsDeleter> settings,
                           std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth)
    : song_(std::move(song)), settings_(std::move(settings)), synth_(std::move(synth)) {}

MidiRenderer::~MidiRenderer() = default;

void MidiRenderer::send(const MidiEvent& event) {
  fluid_synth_t* synth = synth_.get();
  const int channel = event.status & 0x0F;
  switch (event.status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, event.data1);
      break;
    case 0x90:
      fluid_synth_noteon(synth, channel, event.data1, event.data2);  // velocity 0: note off
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, event.data1, event.data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, event.data1, event.data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, event.data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, event.data1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, event.data1 | event.data2 << 7);
      break;
    default:
      break;
  }
}

void MidiRenderer::dispatchDue() {
  const std::vector<MidiEvent>& events = song_.events;
  while (next_ < events.size() && events[next_].frame <= frame_) {
    send(events[next_++]);
  }
}

void MidiRenderer::render(qint16* out, qint64 frames) {
  while (frames > 0) {
    dispatchDue();
    qint64 count = std::min(frames, kMaxWriteFrames);
    if (next_ < song_.events.size()) {
      count = std::min<qint64>(count, qint64(song_.events[next_].frame - frame_));
    }
    fluid_synth_write_s16(synth_.get(), int(count), out, 0, kStereo, out, 1, kStereo);
    out += count * kStereo;
    frames -= count;
    frame_ += quint64(count);
    rendered_ += quint64(count);
  }
}

void MidiRenderer::seek(quint64 frame) {
  const std::vector<MidiEvent>& events = song_.events;
  const auto target = std::lower_bound(events.begin(), events.end(), frame,
                                       [](const MidiEvent& event, quint64 f) { return event.frame < f; });
  std::array<ChannelState, kMidiChannels> channels;
  for (auto event = events.begin(); event != target; ++event) {
    channels[event->status & 0x0F].take(*event);
  }
  fluid_synth_t* synth = synth_.get();
  // A system reset alone lets the sounding voices go on (FluidSynth 2.3), and they belong to the
  // old place: they are cut after it, which ends them before the next block.
  fluid_synth_system_reset(synth);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    fluid_synth_all_sounds_off(synth, channel);
  }
  // The synthesizer hands out a block it computed before the reset until the block is used up;
  // that rest belongs to the old place, so it is taken and dropped.
  const quint64 block = quint64(std::max(fluid_synth_get_internal_bufsize(synth), 1));
  const qint64 stale = qint64((block - rendered_ % block) % block);
  if (stale > 0) {
    std::vector<qint16> discard(size_t(stale) * kStereo);
    fluid_synth_write_s16(synth, int(stale), discard.data(), 0, kStereo, discard.data(), 1, kStereo);
    rendered_ += quint64(stale);
  }
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    channels[size_t(channel)].sendTo(synth, channel);
  }
  frame_ = frame;
  next_ = size_t(target - events.begin());
}

int MidiRenderer::program(int channel) const {
  int font = 0;
  int bankNumber = 0;
  int preset = 0;
  fluid_synth_get_program(synth_.get(), channel, &font, &bankNumber, &preset);
  return preset;
}

int MidiRenderer::bank(int channel) const {
  int font = 0;
  int bankNumber = 0;
  int preset = 0;
  fluid_synth_get_program(synth_.get(), channel, &font, &bankNumber, &preset);
  return bankNumber;
}

int MidiRenderer::controller(int channel, int number) const {
  int value = 0;
  fluid_synth_get_cc(synth_.get(), channel, number, &value);
  return value;
}

int MidiRenderer::pitchBend(int channel) const {
  int value = 0;
  fluid_synth_get_pitch_bend(synth_.get(), channel, &value);
  return value;
}
