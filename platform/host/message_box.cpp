// The modal message box: a small X11 window of our own on its own display
// connection, opened and used only by the calling thread. It must work on a
// bare X server too, so it places itself, takes the keyboard focus and, when
// no window manager is there to show its caption, draws a title strip itself.
#include "platform/host/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// Written by the main thread once the game window exists, read by whichever
// thread shows a box; nothing else is published with it.
std::atomic<unsigned long> owner_window{0};

BoxAnswer safe_answer(BoxButtons buttons) { return buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no; }

BoxAnswer answer_on_stderr(const std::string& caption, const std::string& text, BoxButtons buttons) {
  std::fprintf(stderr, "%s\n%s\n[%s]\n", caption.c_str(), text.c_str(),
               buttons == BoxButtons::ok ? "OK" : "Yes / No: answered No");
  return safe_answer(buttons);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

struct Button {
  const char* label;
  BoxAnswer answer;
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class Box {
 public:
  Box(Display* d, const std::string& caption, const std::string& text, BoxButtons buttons)
      : d_(d), caption_(caption), lines_(split_lines(text)) {
    if (buttons == BoxButtons::ok)
      buttons_ = {{"OK", BoxAnswer::ok, 0, 0, 0, 0}};
    else
      buttons_ = {{"Yes", BoxAnswer::yes, 0, 0, 0, 0}, {"No", BoxAnswer::no, 0, 0, 0, 0}};
    // A box with only OK may be dismissed by its close; a question may not.
    closable_ = buttons == BoxButtons::ok;
  }

  ~Box() {
    if (gc_) XFreeGC(d_, gc_);
    if (win_) XDestroyWindow(d_, win_);
    if (font_) XFreeFont(d_, font_);
  }

  bool open() {
    font_ = XLoadQueryFont(d_, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    if (!font_) font_ = XLoadQueryFont(d_, "fixed");
    if (!font_) return false;
    const int screen = DefaultScreen(d_);
    const Window root = RootWindow(d_, screen);
    bare_server_ = !window_manager_running(root);

    line_h_ = font_->ascent + font_->descent + 3;
    int text_w = 0;
    for (const std::string& l : lines_) text_w = std::max(text_w, width_of(l));
    const int title_w = width_of(caption_) + 2 * pad;
    const int button_w = 76, button_h = line_h_ + 10, gap = 12;
    const int row_w = static_cast<int>(buttons_.size()) * (button_w + gap) - gap;
    width_ = std::max({text_w + 2 * pad, row_w + 2 * pad, bare_server_ ? title_w : 0, 260});
    title_h_ = bare_server_ ? line_h_ + 6 : 0;
    const int text_top = title_h_ + pad;
    const int buttons_top = text_top + static_cast<int>(lines_.size()) * line_h_ + pad;
    height_ = buttons_top + button_h + pad;
    int bx = (width_ - row_w) / 2;
    for (Button& b : buttons_) {
      b = {b.label, b.answer, bx, buttons_top, button_w, button_h};
      bx += button_w + gap;
    }
    text_top_ = text_top;

    // Centred on the screen, where the full-screen game window is. Asking the
    // server about the owner instead could end in an X error, which Xlib's
    // default handler answers by ending the process.
    const int x = (DisplayWidth(d_, screen) - width_) / 2, y = (DisplayHeight(d_, screen) - height_) / 2;

    face_ = colour("#d4d0c8", WhitePixel(d_, screen));
    ink_ = BlackPixel(d_, screen);
    shade_ = colour("#808080", ink_);
    title_bg_ = colour("#0a246a", ink_);
    title_ink_ = WhitePixel(d_, screen);

    XSetWindowAttributes a{};
    a.background_pixel = face_;
    a.border_pixel = ink_;
    a.event_mask = ExposureMask | VisibilityChangeMask | FocusChangeMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    win_ = XCreateWindow(d_, root, x, y, width_, height_, 1, CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixel | CWBorderPixel | CWEventMask, &a);
    describe_to_window_manager(x, y);
    gc_ = XCreateGC(d_, win_, 0, nullptr);
    XSetFont(d_, gc_, font_->fid);
    XMapRaised(d_, win_);
    return true;
  }

  BoxAnswer run() {
    for (;;) {
      XEvent e;
      XNextEvent(d_, &e);
      switch (e.type) {
        case MapNotify:
          // Without a window manager nobody else hands the box the keyboard;
          // with one, the window manager does (and our window may not be
          // viewable yet when this arrives).
          if (bare_server_) XSetInputFocus(d_, win_, RevertToParent, CurrentTime);
          break;
        case FocusOut:
          // Modal on a bare server too: the keyboard comes back to the box.
          if (bare_server_ && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior)
            XSetInputFocus(d_, win_, RevertToParent, CurrentTime);
          break;
        case VisibilityNotify:
          // System-modal: on a bare server nothing else keeps the box on top.
          if (bare_server_ && e.xvisibility.state != VisibilityUnobscured) XRaiseWindow(d_, win_);
          break;
        case Expose:
          if (e.xexpose.count == 0) draw();
          break;
        case KeyPress: {
          const KeySym k = XLookupKeysym(&e.xkey, 0);
          if (const BoxAnswer* a = answer_for_key(k)) return *a;
          if (k == XK_Tab || k == XK_ISO_Left_Tab || k == XK_Left || k == XK_Right) {
            focus_ = (focus_ + 1) % buttons_.size();
            draw();
          }
          break;
        }
        case ButtonPress:
          if (e.xbutton.button == Button1) {
            pressed_ = button_at(e.xbutton.x, e.xbutton.y);
            draw();
          }
          break;
        case ButtonRelease:
          if (e.xbutton.button == Button1 && pressed_ >= 0) {
            const int hit = button_at(e.xbutton.x, e.xbutton.y);
            const int was = pressed_;
            pressed_ = -1;
            if (hit == was) return buttons_[was].answer;
            draw();
          }
          break;
        case ClientMessage:
          if (closable_ && static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_) return BoxAnswer::ok;
          break;
        default:
          break;
      }
    }
  }

 private:
  static constexpr int pad = 16;

  int width_of(const std::string& s) const { return XTextWidth(font_, s.data(), static_cast<int>(s.size())); }

  unsigned long colour(const char* name, unsigned long fallback) {
    XColor c;
    const Colormap map = DefaultColormap(d_, DefaultScreen(d_));
    if (XParseColor(d_, map, name, &c) && XAllocColor(d_, map, &c)) return c.pixel;
    return fallback;
  }

  bool window_manager_running(Window root) {
    const Atom check = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d_, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                          &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
  }

  void describe_to_window_manager(int x, int y) {
    XStoreName(d_, win_, caption_.c_str());
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
    XChangeProperty(d_, win_, XInternAtom(d_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption_.data()), static_cast<int>(caption_.size()));
    if (const Window owner = owner_window.load(std::memory_order_relaxed)) XSetTransientForHint(d_, win_, owner);

    const Atom state[] = {XInternAtom(d_, "_NET_WM_STATE_MODAL", False),
                          XInternAtom(d_, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(d_, win_, XInternAtom(d_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    const Atom dialog = XInternAtom(d_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d_, win_, XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);

    XSizeHints* size = XAllocSizeHints();
    if (size) {
      size->flags = PPosition | PMinSize | PMaxSize;
      size->x = x;
      size->y = y;
      size->min_width = size->max_width = width_;
      size->min_height = size->max_height = height_;
      XSetWMNormalHints(d_, win_, size);
      XFree(size);
    }
    XWMHints* hints = XAllocWMHints();
    if (hints) {
      hints->flags = InputHint;
      hints->input = True;
      XSetWMHints(d_, win_, hints);
      XFree(hints);
    }
    XClassHint cls{const_cast<char*>("message_box"), const_cast<char*>("Trumblewick")};
    XSetClassHint(d_, win_, &cls);
    wm_delete_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d_, win_, &wm_delete_, 1);
  }

  // Only a button answers a question: Escape, like the close, dismisses a
  // box with only OK and does nothing to one that asks Yes or No.
  const BoxAnswer* answer_for_key(KeySym k) {
    static const BoxAnswer yes = BoxAnswer::yes, no = BoxAnswer::no, ok = BoxAnswer::ok;
    const bool yes_no = buttons_.size() == 2;
    if (k == XK_Return || k == XK_KP_Enter || k == XK_space) return &buttons_[focus_].answer;
    if (!yes_no && k == XK_Escape) return &ok;
    if (yes_no && k == XK_y) return &yes;
    if (yes_no && k == XK_n) return &no;
    if (!yes_no && k == XK_o) return &ok;
    return nullptr;
  }

  int button_at(int x, int y) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i].contains(x, y)) return static_cast<int>(i);
    return -1;
  }

  void text_at(int x, int baseline, const std::string& s) {
    XDrawString(d_, win_, gc_, x, baseline, s.data(), static_cast<int>(s.size()));
  }

  void draw() {
    XClearWindow(d_, win_);
    if (bare_server_) {
      XSetForeground(d_, gc_, title_bg_);
      XFillRectangle(d_, win_, gc_, 0, 0, width_, title_h_);
      XSetForeground(d_, gc_, title_ink_);
      text_at(6, 3 + font_->ascent + 1, caption_);
    }
    XSetForeground(d_, gc_, ink_);
    for (std::size_t i = 0; i < lines_.size(); ++i)
      text_at(pad, text_top_ + static_cast<int>(i) * line_h_ + font_->ascent, lines_[i]);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const Button& b = buttons_[i];
      const bool down = pressed_ == static_cast<int>(i);
      XSetForeground(d_, gc_, down ? shade_ : ink_);
      XDrawRectangle(d_, win_, gc_, b.x, b.y, b.w - 1, b.h - 1);
      if (i == focus_) XDrawRectangle(d_, win_, gc_, b.x + 3, b.y + 3, b.w - 7, b.h - 7);
      XSetForeground(d_, gc_, ink_);
      const int tw = width_of(b.label);
      text_at(b.x + (b.w - tw) / 2 + (down ? 1 : 0), b.y + (b.h + font_->ascent - font_->descent) / 2 + (down ? 1 : 0),
              b.label);
    }
    XFlush(d_);
  }

  Display* d_;
  std::string caption_;
  std::vector<std::string> lines_;
  std::vector<Button> buttons_;
  bool closable_ = false;
  XFontStruct* font_ = nullptr;
  Window win_ = 0;
  GC gc_ = nullptr;
  Atom wm_delete_ = 0;
  bool bare_server_ = false;
  int width_ = 0, height_ = 0, line_h_ = 0, title_h_ = 0, text_top_ = 0;
  std::size_t focus_ = 0;  // the first button is the default, as on the usual system boxes
  int pressed_ = -1;
  unsigned long face_ = 0, ink_ = 0, shade_ = 0, title_bg_ = 0, title_ink_ = 0;
};

}  // namespace

void set_message_box_owner(unsigned long window) { owner_window.store(window, std::memory_order_relaxed); }

BoxAnswer show_message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return answer_on_stderr(caption, text, buttons);
  BoxAnswer answer;
  {
    Box box(d, caption, text, buttons);
    answer = box.open() ? box.run() : answer_on_stderr(caption, text, buttons);
  }
  XCloseDisplay(d);
  return answer;
}
