// Frame step 2: the two status lines at the top of the freshly cleared page.
// The numbers are never padded, so the wrap test decides where each item lands.
#include "game/game.h"
#include "game/statement.h"
#include "platform/text.h"

void status_lines(GameVars& g) {
  locate_cursor(1, 1); at(148);
  print_statement({"|| SCORE:", number(g.score), " || POINTS NEEDED:", number(g.points_needed)},
                  /*open=*/true); at(149);
  print_statement({"||SNAKE HEALTH| FOOD:", number(g.health), "| WATER:", number(g.water)}); at(150);
}
