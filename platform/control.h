// Runtime control: the shared words through which the window side and the
// housekeeping thread reach the game thread, run-time errors and the
// statement check that the game runs after each statement.
#pragma once

#include <atomic>
#include <cstdint>

// Each word is set from 0 by its writers and polled by its readers. Setters
// use release and readers acquire, so that whatever a writer did before
// raising a word (recording the error, say) is visible to the thread that
// sees it raised.
struct Control {
  std::atomic<std::int32_t> attention_flag{0};
  std::atomic<std::uint32_t> current_error{0};
  std::atomic<std::uint8_t> pause_flag{0};
  std::atomic<std::uint8_t> program_ended{0};
  std::atomic<std::uint32_t> close_request{0};
  std::atomic<std::uint8_t> exit_requested{0};
  std::atomic<std::uint32_t> threads_done{0};
};

// True while a run-time error waits to be shown; every platform operation
// then returns at once without effect.
bool error_pending();

// Records the error for the next statement check; a critical code (11,
// 502 to 518) shows its box and ends the process at once.
void raise_runtime_error(std::int32_t code);

// Holds the game while paused, parks it when the program is closing, shows a
// pending error. Returns when the game may go on.
void after_statement_check(std::int32_t line);

// Shows the box for the pending error at `line`; returns after Yes, parks after No.
void show_error_dialog(std::int32_t line);

// Marks the game thread as stopped and sleeps until the process exit.
[[noreturn]] void park_program_thread();

// The game's last statement: "Press any key to continue" on row 25, a wait
// for one new key, then the program ends (exit code 0, by the shutdown).
[[noreturn]] void end_statement();

// The handler of the floating-point signal: a trap is the critical error 11.
void float_trap_handler(int signal);
// Makes float_trap_handler the process's handler of SIGFPE; once, at start-up.
void install_float_trap_handler();

// Makes memory that runs out where nothing handles it, on any thread of the
// program, the critical error "Out of memory" (its box, then the end), and
// sets aside the memory that box needs; once, at start-up, before the other
// threads start.
void install_out_of_memory_handler();
// The critical code it raises: no allocation site is known there.
inline constexpr std::int32_t unhandled_out_of_memory = 518;

// The message the error box shows for a run-time error code.
const char* runtime_error_message(std::uint32_t code);

// The exit code of the critical-error roads (an internal software error).
inline constexpr int critical_error_exit_code = 70;
