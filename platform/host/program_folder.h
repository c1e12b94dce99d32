// The program's own folder, where its sound files lie.
#pragma once

#include <string>

// The folder that holds the running program file; empty if unknown.
std::string program_folder();

// Makes the program's folder the working folder, so that the game's relative
// file names resolve there. False (and the working folder unchanged) if it
// cannot be done.
bool enter_program_folder();
