// Makes OpenAL refuse sources on purpose, as it does once its limit of
// sources is reached: while a RefusedSources lives, the calls of
// alGenSources on the current thread whose number (from 0, counted from its
// making) is in `refused` make no source and leave the name as it was; the
// others go to OpenAL Soft, and the names it hands out are kept.
#pragma once

#include <AL/al.h>

#include <vector>

class RefusedSources {
 public:
  explicit RefusedSources(std::vector<int> refused);
  ~RefusedSources();
  RefusedSources(const RefusedSources&) = delete;
  RefusedSources& operator=(const RefusedSources&) = delete;

  // The names of the sources made meanwhile.
  const std::vector<ALuint>& made() const { return made_; }

  // The test binary's alGenSources calls it for each call.
  static bool refuse_next();
  static void record(const ALuint* names, ALsizei n);

 private:
  std::vector<int> refused_;
  int calls_ = 0;
  std::vector<ALuint> made_;
};
