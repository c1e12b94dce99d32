// Line input: the editor that reads a typed line after a "? " prompt, with
// its echo, Backspace, Tab and the cursor, on the game thread.
#pragma once

#include <string>

// Reads keys until Enter and leaves the typed line in `target`, the one
// string target (a pair of quotes around the whole text lets it hold commas).
// Presentation is automatic while it reads. Returns at once, with `target`
// untouched, while a run-time error is pending; returns early, leaving the
// page as it is, when the program is closing.
void input_line_to_variables(std::string& target, bool end_line);

// The prompt statement of the game: "? ", then a line into `answer_text`;
// the game thread stops here for good when the program is closing.
void prompt_statement(std::string& answer_text);

