#include "platform/line_input.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/control.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace {

constexpr std::size_t longest_line = 255;

using PagePixels = std::array<std::uint8_t, page_bytes>;

struct TextCursor {
  std::int16_t row, column;
  bool wrap_pending;
};

bool closing() { return rt().control.exit_requested.load(std::memory_order_acquire) != 0; }

// The value that a typed text gives the one string target. A comma outside
// quotes would begin a second value, and nothing may follow a closing quote:
// such a text is refused.
bool value_of(const std::string& text, std::string& value) {
  enum { outside, inside, closed } quotes = outside;
  value.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quotes == closed) return false;
    if (c == '"' && i == 0) {
      quotes = inside;
    } else if (c == '"' && quotes == inside) {
      quotes = closed;
    } else if (c == ',' && quotes == outside) {
      return false;
    } else {
      value += c;
    }
  }
  return true;
}

// The cursor is the cell at the text cursor with every pixel XORed with the
// text colour, so drawing it twice leaves the page as it was.
void toggle_cursor(Surface& s) {
  PageWriteGuard write(s);
  const auto fg = static_cast<std::uint8_t>(s.text_fg & 255);
  const int x0 = 8 * (s.cursor_column - 1), y0 = 8 * (s.cursor_row - 1);
  for (int y = y0; y < y0 + 8; ++y)
    for (int x = x0; x < x0 + 8; ++x) pixel_at(s, x, y) ^= fg;
}

class LineEditor {
 public:
  LineEditor(Surface& page, std::unique_ptr<PagePixels> page_at_start, std::unique_ptr<Surface> work_page)
      : page_(page),
        page_at_start_(std::move(page_at_start)),
        work_page_(std::move(work_page)),
        start_{page.cursor_row, page.cursor_column, page.wrap_pending} {}

  // False when the program is closing before Enter.
  bool read(std::string& target) {
    target.clear();
    for (;;) {
      accept_candidate(target);
      int byte;
      do {
        byte = next_key();
        if (byte < 0) return false;
      } while (byte == 8 && candidate_.empty());
      switch (byte) {
        case 13:
          return true;
        case 8:
          candidate_.pop_back();
          restore_page();
          break;
        case 9:
          pending_tab_blanks_ = static_cast<int>(8 - typed_.size() % 8);
          break;
        case 7:
          print_text(std::string(1, '\a'), false);
          break;
        case 10: case 11: case 12: case 28: case 29: case 30: case 31:
          break;
        default:
          if (typed_.size() >= longest_line) break;
          typed_ += static_cast<char>(byte);
          print_text(std::string(1, static_cast<char>(byte)), false);
          candidate_ = typed_;
          break;
      }
    }
  }

 private:
  // A refused byte has been echoed already; it goes again at once.
  void accept_candidate(std::string& target) {
    std::string value;
    while (!value_of(candidate_, value)) {
      candidate_.pop_back();
      restore_page();
    }
    typed_ = candidate_;
    target = value;
  }

  // The byte of the next one-byte key, or -1 when the program is closing.
  // Two-byte keys (arrows, function keys) are read and dropped.
  int next_key() {
    if (!cursor_shown_) {
      toggle_cursor(page_);
      cursor_shown_ = true;
    }
    for (;;) {
      std::string key;
      if (pending_tab_blanks_ > 0) {
        --pending_tab_blanks_;
        key = " ";
      } else {
        host().sleep_ms(10);
        key = read_key_string();
      }
      if (closing()) return -1;
      if (key.size() != 1) continue;
      toggle_cursor(page_);
      cursor_shown_ = false;
      return static_cast<std::uint8_t>(key[0]);
    }
  }

  // The page as if only the candidate had been typed: the text is reprinted
  // on the work page, which no frame is made from, and the result copied over
  // the page in one turn, so that an automatic frame never shows the reprint
  // half done.
  void restore_page() {
    Surface& w = *work_page_;
    w.pixels = *page_at_start_;
    w.text_fg = page_.text_fg;
    w.text_bg = page_.text_bg;
    w.scroll_top = page_.scroll_top;
    w.scroll_bottom = page_.scroll_bottom;
    w.cursor_row = start_.row;
    w.cursor_column = start_.column;
    w.wrap_pending = start_.wrap_pending;
    for (char c : candidate_) print_text(w, std::string(1, c), false);
    {
      PageWriteGuard write(page_);
      page_.pixels = w.pixels;
    }
    page_.cursor_row = w.cursor_row;
    page_.cursor_column = w.cursor_column;
    page_.wrap_pending = w.wrap_pending;
  }

  Surface& page_;
  std::unique_ptr<PagePixels> page_at_start_;
  std::unique_ptr<Surface> work_page_;
  const TextCursor start_;
  std::string typed_;
  std::string candidate_;
  int pending_tab_blanks_ = 0;
  bool cursor_shown_ = false;
};

}  // namespace

void input_line_to_variables(std::string& target, bool end_line) {
  if (error_pending()) return;
  Presentation& p = rt().presentation;
  const int saved_display = p.auto_display_mode.load(std::memory_order_acquire);
  autodisplay_on();

  Surface& page = rt().surface;
  std::unique_ptr<PagePixels> page_at_start(new (std::nothrow) PagePixels(page.pixels));
  if (!page_at_start) raise_runtime_error(516);
  std::unique_ptr<Surface> work_page(new (std::nothrow) Surface);
  if (!work_page) raise_runtime_error(517);

  // The editor and its page copies are gone before presentation switches back.
  {
    LineEditor editor(page, std::move(page_at_start), std::move(work_page));
    if (!editor.read(target)) return;
  }
  if (end_line) print_text("", true);
  // Back to manual once one more automatic frame has shown the final line
  // break, as display_now does from automatic display.
  if (saved_display == 0) display_now();
}

void prompt_statement(std::string& answer_text) {
  print_text("? ", false);
  input_line_to_variables(answer_text, true);
  if (closing()) park_program_thread();
}
