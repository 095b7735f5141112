#pragma once

namespace wave {

// A loaded sound, whatever holds it.
class Sound {
 public:
  virtual ~Sound() = default;
};

}  // namespace wave
