// The sounds of the pools and the rat in whole frames, against OpenAL Soft's
// null output: the gulp of a drink and of a caught rat, and the rat's own
// sound looping from its entry to its exit or its catch.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime.h"
#include "platform/sound.h"
#include "tests/support/frame_fixture.h"

namespace {

class PlayfieldSounds : public FrameTest {
 protected:
  void SetUp() override {
    init_sound_output();
    ASSERT_NE(rt().sound.device, nullptr);
    // The game plays "gulp.ogg" by its name, from the working folder.
    old_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(std::string(TW_SOURCE_DIR) + "/assets");
    g.rat_sound_handle = sound_open_file("rat.ogg");
    ASSERT_NE(g.rat_sound_handle, 0);
    put_snake(250, 150, 1);
    frame();
  }
  void TearDown() override {
    close_sound_output();
    std::filesystem::current_path(old_folder_);
  }

  // Sounds played by name: closed at once, their rows kept until they end.
  int gulps_playing() {
    int n = 0;
    for (std::int32_t r = 1; r <= rt().sound.row_count(); ++r) {
      const SoundSlot& s = rt().sound.row(r);
      if (s.in_use && s.closed && s.play_state == 1) ++n;
    }
    return n;
  }
  bool rat_sound_looping() {
    const SoundSlot& s = rt().sound.row(g.rat_sound_handle);
    ALint state = 0, looping = 0;
    alGetSourcei(s.sources[0], AL_SOURCE_STATE, &state);
    alGetSourcei(s.sources[0], AL_LOOPING, &looping);
    return state == AL_PLAYING && looping == AL_TRUE;
  }
  bool rat_sound_stopped() {
    const SoundSlot& s = rt().sound.row(g.rat_sound_handle);
    ALint state = 0;
    alGetSourcei(s.sources[0], AL_SOURCE_STATE, &state);
    return state == AL_STOPPED;
  }

 private:
  std::filesystem::path old_folder_;
};

TEST_F(PlayfieldSounds, TheHundredAndFiftiethFrameInAPoolGulps) {
  put_snake(45, 103, 1);  // mouth (52, 103) in the lower left pool
  frame();
  g.drink_counter = 148;
  frame();
  EXPECT_EQ(gulps_playing(), 0) << "the 149th frame";
  frame();
  EXPECT_EQ(g.drink_counter, 0);
  EXPECT_EQ(gulps_playing(), 1) << "the 150th frame";
}

TEST_F(PlayfieldSounds, TheRatIsHeardFromItsEntryToItsExit) {
  g.rat_timer = 1999;
  frame();
  ASSERT_NE(g.rat_heading, 0);
  EXPECT_TRUE(rat_sound_looping()) << "from the entry frame, before the rat shows";
  // Wherever it entered, put it one move before its exit value.
  const float exits[] = {0, 219, -11, 419, -11};
  const int h = static_cast<int>(g.rat_heading);
  (h <= 2 ? g.rat_y : g.rat_x) = exits[h];
  g.rat_step_counter = 1;
  frame();
  EXPECT_EQ(g.rat_heading, 0);
  EXPECT_TRUE(rat_sound_stopped());
  EXPECT_EQ(gulps_playing(), 0);
}

TEST_F(PlayfieldSounds, ACaughtRatStopsItsSoundWithAGulp) {
  loop_sound(g.rat_sound_handle);
  ASSERT_TRUE(rat_sound_looping());
  put_snake(200, 150, 3);  // mouth (200, 157)
  g.rat_heading = 3;       // this frame's move puts its box at (198, 156) to (202, 158)
  g.rat_x = 197;
  g.rat_y = 156;
  g.rat_step_counter = 1;
  frame();
  EXPECT_EQ(g.rat_heading, 0);
  EXPECT_TRUE(rat_sound_stopped());
  EXPECT_EQ(gulps_playing(), 1);
}

}  // namespace
