// The sound table and its operations against OpenAL Soft's null output:
// handles, refusals, the close states, and the servicing thread.
#include <AL/al.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/control.h"
#include "platform/runtime.h"
#include "platform/sound.h"
#include "platform/sound_decode.h"
#include "platform/sound_file.h"
#include "tests/support/sim_fixture.h"
#include "tests/unit/refused_sources.h"

namespace {

namespace fs = std::filesystem;

const std::string fixtures = std::string(TW_SOURCE_DIR) + "/tests/fixtures/sound/";
const std::string tiny = fixtures + "tone_tiny_44100.ogg";     // 0.05 s
const std::string short_tone = fixtures + "tone_short_44100.ogg";  // 0.3 s
const std::string stereo = fixtures + "tone_stereo_48000.ogg";

class SoundTest : public SimTest {
 protected:
  void SetUp() override {
    init_sound_output();
    ASSERT_NE(rt().sound.device, nullptr);
  }
  void TearDown() override { close_sound_output(); }

  SoundSlot& slot(std::int32_t h) { return rt().sound.row(h); }
  std::uint32_t error() { return rt().control.current_error.load(); }
  void clear_error() {
    rt().control.current_error.store(0);
    rt().control.attention_flag.store(0);
  }
  ALint source_state(std::int32_t h) {
    ALint state = 0;
    alGetSourcei(slot(h).sources[0], AL_SOURCE_STATE, &state);
    return state;
  }
  // Waits in real time, as the device plays in real time.
  static bool eventually(const std::function<bool()>& done, int ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // A name in a folder of the test's own, removed afterwards.
  std::string temp_path(const std::string& name) {
    if (dir_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "sound_test.XXXXXX").string();
      dir_ = mkdtemp(pattern.data());
    }
    return dir_ + "/" + name;
  }
  std::string temp_file(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  ~SoundTest() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

 private:
  std::string dir_;
};

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(SoundTest, OpenGivesZeroSilentlyForWhatCannotBePlayed) {
  std::vector<unsigned char> good = bytes_of(fixtures + "tone_mono_22050.ogg");
  good.resize(good.size() * 2 / 3);
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"an empty name", ""},
      {"a missing file", fixtures + "no_such_sound.ogg"},
      {"a folder", fixtures},
      {"a name with a zero byte", std::string(tiny) + '\0' + "x"},
      {"an empty file", temp_file("empty.ogg", {})},
      {"a truncated file", temp_file("truncated.ogg", good)},
      {"three channels", fixtures + "three_channels.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sound_open_file(c.name), 0);
    EXPECT_EQ(error(), 0u);
    EXPECT_TRUE(sim.host().boxes().empty());
    EXPECT_EQ(rt().sound.row_count(), 0);
  }
}

// A name that is not a regular file of a sound file's size is looked at and
// refused, neither waited on nor read: a FIFO with no writer would hold the
// game thread for good, and a huge file would be read whole first. Every
// open must come back at once; an open still waiting on the FIFO after two
// seconds is let go by a writer, so that the test fails instead of hanging.
TEST_F(SoundTest, OpenRefusesWhatIsNotASoundFileBeforeReadingIt) {
  const std::string good = temp_file("good.ogg", bytes_of(tiny));
  const std::string fifo = temp_path("fifo.ogg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The same sound with a hole after it, one byte more than a file may have:
  // read, it would decode as the sound it starts with.
  const std::string padded = temp_file("padded.ogg", bytes_of(tiny));
  ASSERT_EQ(truncate(padded.c_str(), static_cast<off_t>(max_sound_file_bytes + 1)), 0);
  const struct {
    const char* what;
    std::string name;
    bool opens;
  } cases[] = {
      {"a sound file", good, true},
      {"a FIFO", fifo, false},
      {"a sound file made too large by a hole", padded, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> returned{false};
    std::thread release([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!returned && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (returned) return;
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds while a reader waits
      if (fd >= 0) close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t handle = sound_open_file(c.name);
    returned = true;
    release.join();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(handle != 0, c.opens);
    EXPECT_LT(took, 1.0);
    EXPECT_EQ(error(), 0u);
    if (handle != 0) close_sound(handle);
  }
}

// The open does not wait, but the reads after it must: a file system that
// honours O_NONBLOCK on a regular file (a network or FUSE one) may answer a
// read with EAGAIN, which would refuse a good sound. So the descriptor a
// sound file is read through blocks as usual.
TEST_F(SoundTest, ASoundFileIsReadThroughABlockingDescriptor) {
  const std::string good = temp_file("good.ogg", bytes_of(tiny));
  std::size_t size = 0;
  const int fd = open_sound_file(good, size);
  ASSERT_GE(fd, 0);
  const int flags = fcntl(fd, F_GETFL);
  close(fd);
  ASSERT_NE(flags, -1);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(size, bytes_of(tiny).size());
}

TEST_F(SoundTest, OpenTakesTheMostRecentlyFreedRowFirst) {
  EXPECT_EQ(sound_open_file(tiny), 1);
  EXPECT_EQ(sound_open_file(tiny), 2);
  EXPECT_EQ(sound_open_file(tiny), 3);
  close_sound(1);  // never played: freed at once
  close_sound(3);
  EXPECT_EQ(sound_open_file(tiny), 3);
  EXPECT_EQ(sound_open_file(tiny), 1);
  EXPECT_EQ(sound_open_file(tiny), 4);
  EXPECT_EQ(error(), 0u);
}

TEST_F(SoundTest, RowsKeepTheirSoundsAcrossBlocksOfTheTable) {
  // 120 rows reach into the table's fourth block; every row must hold the
  // sound it was opened with.
  const std::size_t tiny_samples = 2205, short_samples = 13230;
  for (std::int32_t h = 1; h <= 120; ++h) ASSERT_EQ(sound_open_file(h % 2 ? tiny : short_tone), h);
  for (std::int32_t h = 1; h <= 120; ++h)
    EXPECT_EQ(slot(h).samples[0].size(), h % 2 ? tiny_samples : short_samples) << "row " << h;
  for (std::int32_t h = 1; h <= 120; ++h) close_sound(h);
  EXPECT_EQ(sound_open_file(tiny), 120);
  EXPECT_EQ(sound_open_file(tiny), 119);
}

TEST_F(SoundTest, HandleZeroDoesNothing) {
  const std::int32_t h = sound_open_file(tiny);
  for (auto op : {play_sound, loop_sound, stop_sound, close_sound}) {
    op(0);
    EXPECT_EQ(error(), 0u);
  }
  EXPECT_EQ(rt().sound.row_count(), 1);
  EXPECT_TRUE(slot(h).in_use);
  EXPECT_EQ(slot(h).sources[0], 0u);
}

TEST_F(SoundTest, RefusedHandlesRaiseIllegalFunctionCallAndChangeNothing) {
  const std::int32_t freed = sound_open_file(tiny);
  close_sound(freed);
  const std::int32_t closed = sound_open_file(short_tone);
  ASSERT_EQ(closed, freed);  // the freed row came back; free it again below
  loop_sound(closed);
  close_sound(closed);  // looping: stays in close state 1
  const std::int32_t freed_again = sound_open_file(tiny);
  close_sound(freed_again);
  ASSERT_EQ(error(), 0u);

  const struct {
    const char* what;
    std::int32_t handle;
  } cases[] = {
      {"negative", -1},
      {"never issued", 99},
      {"a freed row", freed_again},
      {"closed while looping", closed},
  };
  using Op = void (*)(std::int32_t);
  const struct {
    const char* name;
    Op op;
  } ops[] = {{"play", play_sound}, {"loop", loop_sound}, {"stop", stop_sound}, {"close", close_sound}};
  for (const auto& c : cases)
    for (const auto& o : ops) {
      SCOPED_TRACE(std::string(o.name) + " on " + c.what);
      o.op(c.handle);
      EXPECT_EQ(error(), 5u);
      clear_error();
      EXPECT_EQ(slot(closed).close_state.load(), 1);
      EXPECT_EQ(source_state(closed), AL_PLAYING);
      EXPECT_FALSE(slot(freed_again).in_use);
    }
}

TEST_F(SoundTest, NothingHappensWhileAnErrorIsPending) {
  const std::int32_t h = sound_open_file(short_tone);
  raise_runtime_error(5);
  EXPECT_EQ(sound_open_file(tiny), 0);
  EXPECT_EQ(rt().sound.row_count(), 1);
  play_sound(h);
  loop_sound(h);
  EXPECT_EQ(slot(h).sources[0], 0u);
  close_sound(h);
  sound_play_file(tiny);
  EXPECT_EQ(rt().sound.row_count(), 1);
  clear_error();
  EXPECT_TRUE(slot(h).in_use);
  play_sound(h);  // the handle was never closed
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(source_state(h), AL_PLAYING);
}

TEST_F(SoundTest, PlayStartsEveryVoiceAndLoopingIsSetAtEachStart) {
  const std::int32_t h = sound_open_file(stereo);
  loop_sound(h);
  for (int c = 0; c < 2; ++c) {
    ALint state = 0, looping = 0;
    alGetSourcei(slot(h).sources[c], AL_SOURCE_STATE, &state);
    alGetSourcei(slot(h).sources[c], AL_LOOPING, &looping);
    EXPECT_EQ(state, AL_PLAYING) << "voice " << c;
    EXPECT_EQ(looping, AL_TRUE) << "voice " << c;
  }
  play_sound(h);
  for (int c = 0; c < 2; ++c) {
    ALint looping = -1;
    alGetSourcei(slot(h).sources[c], AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE) << "voice " << c;
  }
}

struct RefusedVoice {
  const char* name;
  std::vector<int> refused;  // calls of alGenSources refused, counted from the play
  bool sources_used_up;      // OpenAL itself has one source left
};

// A stereo sound that OpenAL gives one source of its two has no voice at all,
// keeps none of what was made for it, and gets both at a later play.
TEST_F(SoundTest, ASoundHasAllItsVoicesOrNone) {
  const RefusedVoice cases[] = {
      {"the left channel's source refused", {0}, false},
      {"the right channel's source refused", {1}, false},
      {"OpenAL's sources used up but one", {}, true},
  };
  for (const RefusedVoice& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t h = sound_open_file(stereo);
    ASSERT_NE(h, 0);
    std::vector<ALuint> others;
    if (c.sources_used_up) {
      for (ALuint name = 0;; name = 0) {
        alGenSources(1, &name);
        if (name == 0) break;
        others.push_back(name);
      }
      ASSERT_FALSE(others.empty());
      alDeleteSources(1, &others.back());
      others.pop_back();
    }
    std::vector<ALuint> made;
    {
      RefusedSources refuse(c.refused);
      play_sound(h);
      made = refuse.made();
    }
    EXPECT_EQ(error(), 0u);
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_EQ(slot(h).sources[channel], 0u) << "channel " << channel;
      EXPECT_EQ(slot(h).buffers[channel], 0u) << "channel " << channel;
    }
    EXPECT_EQ(slot(h).play_state, 0);
    for (ALuint name : made) EXPECT_FALSE(alIsSource(name)) << "source " << name << " left behind";

    if (!others.empty()) alDeleteSources(static_cast<ALsizei>(others.size()), others.data());
    play_sound(h);
    EXPECT_EQ(source_state(h), AL_PLAYING);
    EXPECT_NE(slot(h).sources[1], 0u);
    stop_sound(h);
    close_sound(h);
  }
}

TEST_F(SoundTest, StopOnASoundThatIsNotPlayingDoesNothing) {
  const std::int32_t h = sound_open_file(tiny);
  stop_sound(h);  // never played
  EXPECT_EQ(slot(h).sources[0], 0u);
  play_sound(h);
  ASSERT_TRUE(eventually([&] { return source_state(h) == AL_STOPPED; }));
  stop_sound(h);  // ended: its voices go, the samples stay
  EXPECT_EQ(slot(h).sources[0], 0u);
  EXPECT_EQ(slot(h).buffers[0], 0u);
  EXPECT_EQ(slot(h).samples[0].size(), 2205u);
  EXPECT_EQ(error(), 0u);
  play_sound(h);  // voices made again
  EXPECT_EQ(source_state(h), AL_PLAYING);
}

TEST_F(SoundTest, StopEndsAPlayingSound) {
  const std::int32_t h = sound_open_file(short_tone);
  loop_sound(h);
  stop_sound(h);
  EXPECT_EQ(source_state(h), AL_STOPPED);
  close_sound(h);  // found stopped: freed at once
  EXPECT_FALSE(slot(h).in_use);
}

TEST_F(SoundTest, ASoundClosedWhilePlayingIsFreedAfterItsEnd) {
  const std::int32_t h = sound_open_file(short_tone);
  play_sound(h);
  close_sound(h);
  EXPECT_EQ(slot(h).close_state.load(), 1);
  EXPECT_TRUE(slot(h).in_use);
  service_sounds();  // still playing
  EXPECT_EQ(slot(h).close_state.load(), 1);
  ASSERT_TRUE(eventually([&] { return source_state(h) == AL_STOPPED; }));
  service_sounds();
  EXPECT_EQ(slot(h).close_state.load(), 2);
  EXPECT_TRUE(slot(h).in_use);  // the game thread frees it, at its next sound operation
  EXPECT_EQ(sound_open_file(tiny), h);
  EXPECT_EQ(slot(h).samples[0].size(), 2205u);
}

TEST_F(SoundTest, PlayFileLeavesNoRowBehind) {
  sound_play_file(short_tone);
  sound_play_file(short_tone);  // a second copy while the first plays
  EXPECT_EQ(rt().sound.row_count(), 2);
  for (std::int32_t h : {1, 2}) {
    EXPECT_TRUE(slot(h).closed) << h;
    EXPECT_EQ(slot(h).close_state.load(), 1) << h;  // playing to its end
  }
  ASSERT_TRUE(eventually([&] {
    service_sounds();
    return slot(1).close_state.load() == 2 && slot(2).close_state.load() == 2;
  }));
  sound_play_file(fixtures + "missing.ogg");  // gives nothing, frees both
  EXPECT_FALSE(slot(1).in_use);
  EXPECT_FALSE(slot(2).in_use);
  EXPECT_EQ(error(), 0u);
}

TEST_F(SoundTest, ServicingRunsBesideTheGameThread) {
  // The housekeeping thread walks the table while the game thread grows it,
  // plays, closes and frees; under ThreadSanitizer this shows any race.
  std::atomic<bool> done{false};
  std::thread housekeeping([&] {
    while (!done.load(std::memory_order_relaxed)) {
      service_sounds();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<std::int32_t> handles;
  for (int i = 0; i < 60; ++i) {
    handles.push_back(sound_open_file(tiny));
    if (i % 3 == 0) sound_play_file(tiny);
  }
  for (std::int32_t h : handles) {
    play_sound(h);
    close_sound(h);
  }
  const bool all_freed = eventually([&] {
    stop_sound(0);  // any sound operation frees what the servicing handed back
    for (std::int32_t n = 1; n <= rt().sound.row_count(); ++n)
      if (slot(n).in_use) return false;
    return true;
  });
  done.store(true, std::memory_order_relaxed);
  housekeeping.join();
  EXPECT_TRUE(all_freed);
  EXPECT_GE(rt().sound.row_count(), 60);
  EXPECT_EQ(error(), 0u);
}

}  // namespace
