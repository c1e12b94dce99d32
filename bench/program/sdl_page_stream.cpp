// The yardstick for the runtime's presentation: a plain SDL2 program that
// streams a changing 320x200 page full screen at 60 frames a second through
// SDL's OpenGL renderer, the page converted from palette indices to 32-bit
// pixels each frame as the runtime does. Runs for the seconds given, then
// exits 0.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  // Without a window manager full screen would leave the window at the size
  // asked for, so it is asked for at the screen's size.
  SDL_DisplayMode screen{};
  if (SDL_GetDesktopDisplayMode(0, &screen) != 0) {
    std::fprintf(stderr, "SDL_GetDesktopDisplayMode: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("sdl page stream", 0, 0, screen.w, screen.h,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010305u & 0xFFFFFFu);
  std::array<std::uint8_t, 320 * 200> page{};

  const Uint64 ticks_per_s = SDL_GetPerformanceFrequency();
  const Uint64 start = SDL_GetPerformanceCounter();
  const Uint64 period = ticks_per_s / 60;
  Uint64 next_frame = start;
  unsigned frame = 0;
  for (;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) return 0;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now - start >= static_cast<Uint64>(seconds * ticks_per_s)) break;
    // A moving pattern, so every frame differs from the last.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) page[y * 320 + x] = static_cast<std::uint8_t>(x + y + frame);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < 200; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 320; ++x) row[x] = palette[page[y * 320 + x]];
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    next_frame += period;
    const Uint64 after = SDL_GetPerformanceCounter();
    if (after < next_frame) SDL_Delay(static_cast<Uint32>((next_frame - after) * 1000 / ticks_per_s));
    else next_frame = after;
  }
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
  std::printf("output %d %d frames %u seconds %.3f\n", output_width, output_height, frame,
              static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(ticks_per_s));
  SDL_Quit();
  return 0;
}
