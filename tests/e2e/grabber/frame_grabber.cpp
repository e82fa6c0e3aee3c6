// Reads a rectangle of the X screen every few milliseconds and writes each image with the
// wall-clock time it was read: what a person sees between two paints, which a single screenshot
// misses. Usage: frame-grabber X Y WIDTH HEIGHT INTERVAL_MS DURATION_MS OUTPUT
// Output: per frame, a little-endian double of milliseconds since the epoch when the image
// arrived, then WIDTH x HEIGHT
// pixels of 4 bytes (blue, green, red, unused), row by row.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: frame-grabber X Y WIDTH HEIGHT INTERVAL_MS DURATION_MS OUTPUT\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const auto interval = std::chrono::milliseconds(std::atoi(argv[5]));
    const auto duration = std::chrono::milliseconds(std::atoi(argv[6]));
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "frame-grabber: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    std::FILE* out = std::fopen(argv[7], "wb");
    if (!out) {
        std::perror(argv[7]);
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + duration;
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(xcb_get_image_reply(connection, cookie, nullptr), &std::free);
        if (!image || xcb_get_image_data_length(image.get()) != width * height * 4) {
            std::fprintf(stderr, "frame-grabber: the screen gave no 32-bit image of that rectangle\n");
            return 1;
        }
        // Read once the image is here: what it shows was on the screen by then, never later.
        const double at = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::fwrite(&at, sizeof at, 1, out);
        std::fwrite(xcb_get_image_data(image.get()), 1, static_cast<std::size_t>(width * height * 4), out);
        next += interval;
        std::this_thread::sleep_until(next);
    }
    std::fclose(out);
    xcb_disconnect(connection);
    return 0;
}
