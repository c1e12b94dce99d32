// The end screen: its music, the two lines redrawn in a new random colour on
// every pass until a key, a last prompt whose answer nothing reads, the end.
#include "game/game.h"
#include "game/statement.h"
#include "platform/clock_random.h"
#include "platform/control.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/presentation.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/text.h"

void end_screen(GameVars& g) {
  at(708);
  loop_sound(g.end_music_handle); at(709);
  clear_screen(); at(710);
  autodisplay_on(); at(710);
  // No frame limit: the automatic frames catch the page as they find it.
  for (;;) {
    at(712);
    clear_screen(); at(713);
    reseed_random(seconds_since_midnight()); at(714);
    g.end_colour = floor_single(next_random() * 252.0L); at(715);
    set_text_colors(static_cast<std::int32_t>(round_to_int64(g.end_colour))); at(716);
    print_statement({"YOU WIN!! THE END :)"}); at(717);
    print_statement({""}); at(718);
    print_statement({""}); at(719);
    print_statement({"Created by; Tovan Brelik"}); at(720);
    g.key_text = read_key_string(); at(722);
    if (when(g.key_text != "", 723)) break;
  }
  prompt_statement(g.answer_text); at(724);
  stop_sound(g.end_music_handle); at(725);
  close_sound(g.end_music_handle); at(725);
  end_statement();
}
