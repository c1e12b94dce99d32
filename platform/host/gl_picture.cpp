#include "platform/host/gl_picture.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace {

struct Picture {
  GLuint texture = 0;
  int width = 0, height = 0;  // of the texture
  GLint filter = 0;           // as last set on the texture
  int projected_width = -1, projected_height = -1;
} picture;

void set_filter(GLint filter) {
  if (filter == picture.filter) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  picture.filter = filter;
}

// Window pixels with y down, like the page.
void project(int client_width, int client_height) {
  if (client_width == picture.projected_width && client_height == picture.projected_height) return;
  glViewport(0, 0, client_width, client_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, client_width, client_height, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  picture.projected_width = client_width;
  picture.projected_height = client_height;
}

// Scissored clears of the strips of the client area outside `area`.
void clear_outside(const DrawArea& area, int cw, int ch) {
  if (area.x <= 0 && area.y <= 0 && area.x + area.width >= cw && area.y + area.height >= ch) return;
  struct Strip {
    int x, y, width, height;  // from the top left
  };
  const Strip strips[] = {
      {0, 0, cw, area.y},
      {0, area.y + area.height, cw, ch - area.y - area.height},
      {0, area.y, area.x, area.height},
      {area.x + area.width, area.y, cw - area.x - area.width, area.height},
  };
  glEnable(GL_SCISSOR_TEST);
  for (const Strip& s : strips) {
    if (s.width <= 0 || s.height <= 0) continue;
    glScissor(s.x, ch - s.y - s.height, s.width, s.height);  // OpenGL counts rows from the bottom
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

void set_up_picture() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DITHER);
  glClearColor(0, 0, 0, 1);
  glGenTextures(1, &picture.texture);
  glBindTexture(GL_TEXTURE_2D, picture.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  set_filter(GL_NEAREST);
  // The texel as it is, without the default modulation by the vertex colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void upload_picture(const std::uint32_t* pixels, int width, int height) {
  // 0xAARRGGBB words: BGRA read as one 32-bit value, whatever the byte order.
  if (width != picture.width || height != picture.height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    picture.width = width;
    picture.height = height;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  }
}

void draw_picture(const DrawArea& area, int client_width, int client_height) {
  project(client_width, client_height);
  clear_outside(area, client_width, client_height);
  set_filter(area.linear ? GL_LINEAR : GL_NEAREST);
  const GLfloat x0 = static_cast<GLfloat>(area.x), y0 = static_cast<GLfloat>(area.y);
  const GLfloat x1 = x0 + static_cast<GLfloat>(area.width), y1 = y0 + static_cast<GLfloat>(area.height);
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, 0); glVertex2f(x0, y0);
  glTexCoord2f(0, 1); glVertex2f(x0, y1);
  glTexCoord2f(1, 0); glVertex2f(x1, y0);
  glTexCoord2f(1, 1); glVertex2f(x1, y1);
  glEnd();
}
