// The frame slots and the key ring between real threads, as the program runs
// them: ThreadSanitizer checks these in its build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/runtime.h"

namespace {

// A host safe to call from several threads at once.
class ThreadHost : public Host {
 public:
  double elapsed_ms() override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  LocalSecond local_second() override { return {0, 0}; }
  void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void yield_thread() override { std::this_thread::yield(); }
  BoxAnswer message_box(const std::string&, const std::string&, BoxButtons) override {
    boxes.fetch_add(1);
    return BoxAnswer::ok;
  }
  [[noreturn]] void exit_process(int) override { std::abort(); }
  std::atomic<int> boxes{0};

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ThreadsTest : public ::testing::Test {
 protected:
  ThreadsTest() {
    runtime->host = &host;
    install_runtime(runtime.get());
  }
  ~ThreadsTest() override { install_runtime(nullptr); }
  ThreadHost host;
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
};

TEST_F(ThreadsTest, FramesPassWholeAndInOrderFromTheProducerToTheDisplay) {
  runtime->presentation.auto_display_mode = 0;
  set_screen_mode(13);
  constexpr int frames = 3000;
  std::atomic<bool> producing{true};

  std::thread producer([&] {
    for (int i = 1; i <= frames; ++i) {
      // Each frame is one colour all over, so a torn one shows.
      runtime->surface.pixels.fill(static_cast<std::uint8_t>(i % 255 + 1));
      render_screen_to_frame();
    }
    producing.store(false);
  });

  std::uint64_t last_order = 0;
  int shown = 0, torn = 0, backwards = 0, not_on_screen = 0;
  std::thread display([&] {
    for (bool more = true; more;) {
      more = producing.load();
      const DisplayChoice c = choose_frame_to_show(false);
      if (c.slot) {
        if (c.slot->state.load() != slot_on_screen) ++not_on_screen;
        if (c.frame_changed) {
          const std::uint64_t order = c.slot->order.load();
          if (order <= last_order) ++backwards;
          last_order = order;
          ++shown;
        }
        const std::uint32_t first = c.slot->buffer[0];
        const auto end = c.slot->buffer.begin() + c.slot->width * c.slot->height;
        if (std::any_of(c.slot->buffer.begin(), end, [&](std::uint32_t p) { return p != first; })) ++torn;
      }
      finish_frame_show();
    }
  });
  producer.join();
  display.join();

  EXPECT_EQ(host.boxes, 0);  // a free or ready slot was always there
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(not_on_screen, 0);
  EXPECT_GT(shown, 0);
  // The last pass, after the producer's end, shows the last frame.
  EXPECT_EQ(last_order, runtime->presentation.last_frame_taken.load());
  int on_screen = 0;
  for (const FrameSlot& s : runtime->presentation.frame_slots) on_screen += s.state == slot_on_screen;
  EXPECT_EQ(on_screen, 1);
}

TEST_F(ThreadsTest, TheKeyRingHandsEveryKeyOverInOrder) {
  constexpr int keys = 20000;
  Keyboard& k = runtime->keyboard;
  std::thread writer([&] {
    for (int i = 0; i < keys; ++i) {
      // The typist waits while the ring is full, so that no key is lost.
      while ((k.tail.load() + 1) % 16 == k.head.load()) std::this_thread::yield();
      const std::int32_t c = 'a' + i % 26;
      key_press(c);
      key_release(c);
    }
  });
  std::string read;
  read.reserve(keys);
  while (static_cast<int>(read.size()) < keys) read += read_key_string();
  writer.join();

  int wrong = 0;
  for (int i = 0; i < keys; ++i) wrong += read[static_cast<std::size_t>(i)] != 'a' + i % 26;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(read_key_string(), "");
  EXPECT_TRUE(k.key_event_flag.load());
}

}  // namespace
