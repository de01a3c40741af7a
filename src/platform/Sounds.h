#pragma once

namespace deskwand {

// The handheld's MessageBeep sounds.
enum class Sound { Exclamation, Question, DefaultBeep, Asterisk };

class Sounds {
 public:
  virtual ~Sounds() = default;
  // Plays without waiting for the sound to end. Any thread.
  virtual void play(Sound sound) = 0;
};

}  // namespace deskwand
