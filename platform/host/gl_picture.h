// The frame on the screen: one texture of the frame's pixels drawn as one
// rectangle. Main thread only, with the window's OpenGL context current.
//
// What is asked of OpenGL per frame is kept to what changed, since on a
// software renderer every full-screen pass (a clear, a depth clear, a blend)
// costs a core's share of its own: state is set once, the upload happens
// only for a new frame, and only the bars beside a picture with its aspect
// kept are cleared, as the rectangle covers the rest.
#pragma once

#include <cstdint>

#include "platform/host/glut_window.h"

// Once, after the window and its context exist.
void set_up_picture();
// Replaces the texture's pixels (0xAARRGGBB words, row by row from the top).
void upload_picture(const std::uint32_t* pixels, int width, int height);
// Draws the texture over `area` of the client area; the rest is made black.
void draw_picture(const DrawArea& area, int client_width, int client_height);
