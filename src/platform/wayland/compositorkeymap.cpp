#include "platform/wayland/compositorkeymap.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

struct CompositorKeymap::Connection
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;

    ~Connection();

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void globalRemoved(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registryListener = {global, globalRemoved};

    static void capabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seatListener = {capabilities, seatName};

    static void keymapGiven(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
    static constexpr wl_keyboard_listener keyboardListener = {keymapGiven, enter, leave, key, modifiers, repeatInfo};
};

void CompositorKeymap::Connection::global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                          uint32_t version)
{
    auto* connection = static_cast<Connection*>(data);
    // Version 4 is the first whose keyboard also says how keys repeat; 1 has the keymap already.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat) {
        connection->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, qMin(version, 4u)));
        wl_seat_add_listener(connection->seat, &seatListener, connection);
    }
}

void CompositorKeymap::Connection::capabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    auto* connection = static_cast<Connection*>(data);
    if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) || connection->keyboard)
        return;
    connection->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(connection->keyboard, &keyboardListener, connection);
}

void CompositorKeymap::Connection::keymapGiven(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    auto* connection = static_cast<Connection*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        ::close(fd);
        return;
    }
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED)
        return;
    // The text ends with its terminating zero, which the size counts.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(connection->context, static_cast<const char*>(text),
                                                    qstrnlen(static_cast<const char*>(text), size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (!keymap)
        return;
    xkb_keymap_unref(connection->keymap);
    connection->keymap = keymap;
}

CompositorKeymap::Connection::~Connection()
{
    if (keyboard)
        wl_keyboard_destroy(keyboard);
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    if (display)
        wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

CompositorKeymap::CompositorKeymap()
    : m_wayland(std::make_unique<Connection>())
{
    Connection& c = *m_wayland;
    c.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    c.display = wl_display_connect(nullptr);
    if (!c.context || !c.display) {
        m_reason = QStringLiteral("no Wayland display");
        return;
    }
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &Connection::registryListener, &c);
    if (wl_display_roundtrip(c.display) < 0 || !c.seat) {
        m_reason = QStringLiteral("the compositor offers no seat");
        return;
    }
    // The seat's capabilities, then the keymap of the keyboard they offer.
    wl_display_roundtrip(c.display);
    wl_display_roundtrip(c.display);
}

CompositorKeymap::~CompositorKeymap() = default;

bool CompositorKeymap::isAvailable() const
{
    return m_wayland->seat != nullptr;
}

bool CompositorKeymap::isKnown() const
{
    return m_wayland->keymap != nullptr;
}

void CompositorKeymap::refresh()
{
    if (!m_wayland->display)
        return;
    // Whatever the compositor has sent meanwhile (a new keymap when the user changed layouts), without
    // waiting for anything.
    wl_display_dispatch_pending(m_wayland->display);
    const bool hadKeyboard = m_wayland->keyboard != nullptr;
    if (wl_display_prepare_read(m_wayland->display) == 0) {
        wl_display_flush(m_wayland->display);
        pollfd socket{wl_display_get_fd(m_wayland->display), POLLIN, 0};
        if (::poll(&socket, 1, 0) > 0)
            wl_display_read_events(m_wayland->display);
        else
            wl_display_cancel_read(m_wayland->display);
    }
    wl_display_dispatch_pending(m_wayland->display);
    // A keyboard that has just come (with a remote desktop session) sends its keymap at once.
    if (!hadKeyboard && m_wayland->keyboard)
        wl_display_roundtrip(m_wayland->display);
}

std::optional<int> CompositorKeymap::levelOf(quint32 keysym) const
{
    xkb_keymap* keymap = m_wayland->keymap;
    if (!keymap)
        return std::nullopt;
    constexpr xkb_layout_index_t layout = 0;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= last; ++code) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms);
            for (int i = 0; i < count; ++i) {
                if (syms[i] == keysym)
                    return int(level);
            }
        }
    }
    return std::nullopt;
}
