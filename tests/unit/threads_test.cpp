// The frame slots and the key ring between real threads, as the program runs
// them: ThreadSanitizer checks these in its build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/runtime.h"
#include "tests/unit/failing_allocations.h"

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

struct RacingRequest {
  const char* name;
  // What makes the frame that the request races with: true a request before
  // it, false a changed page; a first frame is made for its new size.
  bool first_frame, forced;
  std::function<void()> request;
};

// A presentation request that comes while the housekeeping thread is making
// a frame, after it has looked at the page: the next frame is made although
// the page has not changed. The producer is held inside the frame at its
// slot's first buffer, while the request is made on a thread of its own.
TEST_F(ThreadsTest, ARequestWhileAFrameIsMadeForcesTheNextFrame) {
  const std::function<void()> fullscreen = [] { request_fullscreen(); };
  const std::function<void()> alt_enter = [] { step_presentation_cycle(); };
  const RacingRequest cases[] = {
      {"full screen, during the first frame", true, false, fullscreen},
      {"full screen, during a frame forced by an earlier request", false, true, fullscreen},
      {"full screen, during a frame of a changed page", false, false, fullscreen},
      {"Alt+Enter, during the first frame", true, false, alt_enter},
      {"Alt+Enter, during a frame forced by an earlier request", false, true, alt_enter},
      {"Alt+Enter, during a frame of a changed page", false, false, alt_enter},
  };
  constexpr std::size_t frame_bytes = 320 * 200 * 4;
  for (const RacingRequest& c : cases) {
    SCOPED_TRACE(c.name);
    runtime = std::make_unique<Runtime>();
    runtime->host = &host;
    install_runtime(runtime.get());
    Presentation& p = runtime->presentation;
    p.auto_display_mode = 0;
    set_screen_mode(13);
    p.auto_display_mode = 1;  // frames from the housekeeping thread from now on
    if (!c.first_frame) {
      render_screen_to_frame();
      if (c.forced)
        request_fullscreen();
      else
        runtime->surface.pixels[0] = 9;
    }

    std::atomic<int> step{0};  // 1 the producer is inside the frame, 2 the request is made
    std::thread requester([&] {
      while (step.load() != 1) std::this_thread::yield();
      c.request();
      step.store(2);
    });
    bool held = false;
    std::thread producer([&] {
      AllocationHook hold(frame_bytes, [&] {
        step.store(1);
        while (step.load() != 2) std::this_thread::yield();
      });
      render_screen_to_frame();
      held = hold.ran();
    });
    producer.join();
    requester.join();
    ASSERT_TRUE(held) << "the frame was made without growing a slot's buffer";

    const std::uint64_t next = p.frame_counter.load();
    render_screen_to_frame();
    ASSERT_EQ(p.last_frame_taken.load(), next);
    int made_next = 0;
    for (const FrameSlot& s : p.frame_slots) made_next += s.state == slot_ready && s.order == next;
    EXPECT_EQ(made_next, 1) << "the request was lost";
    EXPECT_FALSE(p.force_next_frame.load());
  }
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
