/*
 * Turns the page into frames and hands them to the window through three slots, each moving from
 * free to being written, ready, on screen and free again by compare-and-swap.
 * render_screen_to_frame is the producer; in manual display the game thread calls it, in automatic
 * display the housekeeping thread does. It skips a frame when nothing changed.
 * choose_frame_to_show and finish_frame_show bracket each display pass. Switching to manual is a
 * handshake: display_now stores -1, and the producer's next end_of_frame_duties turns it into 0.
 */
#include "platform/presentation.h"

#include <cstring>

#include "platform/control.h"
#include "platform/runtime.h"

namespace {

constexpr auto acq = std::memory_order_acquire;
constexpr auto rel = std::memory_order_release;

Presentation& pr() { return rt().presentation; }

bool take_slot(FrameSlot& slot, int from) {
  // Fails when another thread changed the state since it was read; the caller then chooses again.
  return slot.state.compare_exchange_strong(from, slot_being_written, std::memory_order_acq_rel);
}

// The slot a frame is made in: the oldest ready slot, overridden by the last free one.
FrameSlot* choose_producer_slot() {
  for (;;) {
    Presentation& p = pr();
    FrameSlot* oldest_ready = nullptr;
    FrameSlot* last_free = nullptr;
    for (FrameSlot& s : p.frame_slots) {
      const int st = s.state.load(acq);
      if (st == slot_ready && (!oldest_ready || s.order.load(acq) < oldest_ready->order.load(acq)))
        oldest_ready = &s;
      if (st == slot_free) last_free = &s;
    }
    // A free slot wins; only with none free is a ready frame overwritten, and the oldest one is
    // the least missed.
    FrameSlot* chosen = last_free ? last_free : oldest_ready;
    if (!chosen) return nullptr;
    // The display may free or show a ready slot meanwhile; then choose again.
    if (take_slot(*chosen, chosen == last_free ? slot_free : slot_ready)) return chosen;
  }
}

void end_of_frame_duties() {
  Surface& s = rt().surface;
  int requested = 1;
  // Acknowledges a pending mode change request (1) with 2; any other value is left alone.
  s.mode_change.compare_exchange_strong(requested, 2, std::memory_order_acq_rel);
  int pending = -1;
  // Completes the switch to manual that display_now waits for.
  pr().auto_display_mode.compare_exchange_strong(pending, 0, std::memory_order_acq_rel);
}

void fill_frame(FrameSlot& slot, const Surface& page) {
  const std::size_t pixels = static_cast<std::size_t>(page.width) * page.height;
  if (slot.buffer.size() < pixels) slot.buffer.resize(pixels);
  // Four bytes per pixel: 640 by 480 gives 307200 pixels and 1228800 bytes.
  slot.capacity = std::max(slot.capacity, pixels * 4);
  slot.width = page.width;
  slot.height = page.height;
  // Each page byte is a palette index, looked up into a 32-bit pixel.
  for (std::size_t i = 0; i < pixels; ++i) slot.buffer[i] = page.palette[page.pixels[i]];
}

}  // namespace

void autodisplay_on() {
  if (error_pending()) return;
  pr().auto_display_mode.store(1, rel);
}

void display_now() {
  if (error_pending()) return;
  Presentation& p = pr();
  if (p.auto_display_mode.load(acq) == 0) {
    render_screen_to_frame();
    return;
  }
  p.auto_display_mode.store(-1, rel);
  // The housekeeping thread's next automatic frame switches to manual.
  while (p.auto_display_mode.load(acq) != 0) {
    // The switch may never come once exit is requested, so the wait stops there.
    if (rt().control.exit_requested.load(acq)) return;
    host().sleep_ms(1);
  }
}

void request_fullscreen() {
  if (error_pending()) return;
  Presentation& p = pr();
  p.smooth_scaling.store(0, rel);
  // Full screen stretched, without smoothing; the forced frame is made even if the page is
  // unchanged.
  p.requested_presentation_mode.store(1, rel);
  p.force_next_frame.store(true, rel);
}

void render_screen_to_frame() {
  Surface& page = rt().surface;
  Presentation& p = pr();
  // A mode change owns the page until it withdraws its request, acknowledged
  // or not; a page not yet set up gives no frame.
  if (page.mode_change.load(acq) != 0 || page.mode == 0) {
    end_of_frame_duties();
    return;
  }
  // The slot is being written and belongs to this call until it is stored ready or free.
  FrameSlot* slot = choose_producer_slot();
  if (!slot) {
    host().message_box("Alert", "Software frame buffer: Failed to find available frame", BoxButtons::ok);
    return;
  }
  const std::uint64_t order = p.frame_counter.fetch_add(1, std::memory_order_relaxed);
  slot->order.store(order, rel);

  bool make = true;
  {
    PageReadGuard read;
    // Taken in one exchange, before the page is read: a request that comes
    // while this frame is made stays for the next one.
    const bool forced = p.force_next_frame.exchange(false, acq);
    if (page.width != p.saved_width || page.height != p.saved_height) {
      p.saved_width = page.width;
      p.saved_height = page.height;
    } else if (!forced) {
      const std::size_t bytes = static_cast<std::size_t>(page.width) * page.height;
      // A frame is skipped only when pixels and palette equal the last frame made and one has been
      // made since the mode change.
      make = !(std::memcmp(page.pixels.data(), p.saved_pixels.data(), bytes) == 0 &&
               page.palette == p.saved_palette && page.made_since_mode_change.load(acq));
    }
    if (make) {
      p.saved_pixels = page.pixels;
      p.saved_palette = page.palette;
      fill_frame(*slot, page);
    }
  }
  if (make) {
    page.made_since_mode_change.store(true, rel);
    slot->state.store(slot_ready, rel);
  } else {
    // An unmade frame gives its slot straight back, so the display keeps what it shows.
    slot->state.store(slot_free, rel);
  }
  // Set even without a new frame, so the display learns that a pass happened and draws again.
  p.last_frame_taken.store(order, rel);
  end_of_frame_duties();
}

DisplayChoice choose_frame_to_show(bool window_changed) {
  Presentation& p = pr();
  // A nested call shows nothing and marks itself, so its finish_frame_show leaves the outer pass
  // running.
  if (p.display_running.exchange(true, acq)) {
    p.display_nested = true;
    return {};
  }
  for (;;) {
    FrameSlot* on_screen = nullptr;
    for (FrameSlot& s : p.frame_slots)
      if (s.state.load(acq) == slot_on_screen) on_screen = &s;
    const std::uint64_t shown_order = on_screen ? on_screen->order.load(acq) : 0;
    FrameSlot* newest_ready = nullptr;
    for (FrameSlot& s : p.frame_slots) {
      if (s.state.load(acq) != slot_ready) continue;
      const std::uint64_t o = s.order.load(acq);
      // Frame orders start at 1, so with nothing on screen any ready frame counts.
      if (o > shown_order && (!newest_ready || o > newest_ready->order.load(acq))) newest_ready = &s;
    }
    FrameSlot* newest = newest_ready ? newest_ready : on_screen;
    if (!newest) return {};

    bool newer = false;
    if (newest != on_screen) {
      int ready = slot_ready;
      // The producer may have taken it back as its oldest ready slot.
      if (!newest->state.compare_exchange_strong(ready, slot_on_screen, std::memory_order_acq_rel)) continue;
      const std::uint64_t newest_order = newest->order.load(acq);
      // Older slots are freed, the previous on-screen one included; a slot being written fails
      // both exchanges and is left alone.
      for (FrameSlot& s : p.frame_slots) {
        if (&s == newest || s.order.load(acq) >= newest_order) continue;
        int st = slot_ready;
        if (!s.state.compare_exchange_strong(st, slot_free, std::memory_order_acq_rel) && st == slot_on_screen)
          s.state.compare_exchange_strong(st, slot_free, std::memory_order_acq_rel);
      }
      newer = true;
    }
    const std::uint64_t taken = p.last_frame_taken.load(acq);
    const bool frame_taken = taken != p.display_last_taken;
    p.display_last_taken = taken;
    DisplayChoice choice;
    choice.slot = newest;
    choice.frame_changed = newer;
    choice.draw = frame_taken || newer || window_changed;
    return choice;
  }
}

void finish_frame_show() {
  Presentation& p = pr();
  if (p.display_nested) {
    p.display_nested = false;
    return;
  }
  p.display_running.store(false, rel);
}

void step_presentation_cycle() {
  // Windowed, stretched, stretched smooth, aspect kept, aspect kept smooth; after the last comes
  // the first.
  static constexpr struct { int mode, smooth; } cycle[5] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  Presentation& p = pr();
  const int requested = p.requested_presentation_mode.load(acq);
  const int mode = requested != -1 ? requested : p.presentation_mode.load(acq);
  const int smooth = p.smooth_scaling.load(acq);
  // A pending request counts as the current mode: mode 1 with smooth 1 is step 2, which leads to
  // {2, 0}.
  const int step = mode == 0 ? 0 : mode == 1 ? 1 + smooth : 3 + smooth;
  const auto& next = cycle[(step + 1) % 5];
  // No request when the next mode is already current, as from {1, 0} to {1, 1}; smoothing changes
  // anyway.
  p.requested_presentation_mode.store(next.mode != p.presentation_mode.load(acq) ? next.mode : -1, rel);
  p.smooth_scaling.store(next.smooth, rel);
  p.force_next_frame.store(true, rel);
}
