#include "platform/x11/x11keyboardinjector.h"

#include "platform/virtualkeysyms.h"
#include "platform/x11/xcbxkb.h"
#include "platform/x11/xhandles.h"
#include "platform/xkbcharactermap.h"

#include <QLoggingCategory>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcKeyboard)

namespace {

// How long a spare key keeps the character it was given after the burst has reached the server. Every
// client rereads the keymap when it handles the change's notification, and looks the key up only
// when it gets to the key event behind it: a receiver that is busy (a loaded machine, a slow program)
// may do that a good while later, and would then find the key empty again and lose the character.
// The key means nothing else meanwhile, so holding it longer costs nothing.
constexpr std::chrono::milliseconds spareKeyHoldTime{500};

// X keycodes travel in one byte and start at 8.
constexpr xcb_keycode_t firstXKeycode = 8;
constexpr xcb_keycode_t lastXKeycode = 255;

} // namespace

struct X11KeyboardInjector::Connection
{
    XcbConnectionPtr connection;
    xcb_window_t root = XCB_NONE;
    XkbContextPtr context;
    uint8_t xkbFirstEvent = 0;
    XkbKeymapPtr keymap;
    // Built on first use of a group: most sessions never leave their first one.
    std::map<xkb_layout_index_t, XkbCharacterMap> maps;
    xkb_layout_index_t group = 0;
    bool capsLock = false;
    bool inBurst = false;
    bool keymapStale = false;

    // Keys with no keysym and no modifier in the keymap, the highest first: the ones a character the
    // layout lacks is put on for a burst, as no key press of the user's can mean anything there.
    std::vector<xcb_keycode_t> spareKeys;
    // The spare keys that carry a character of ours now, until they are emptied again.
    std::map<xcb_keycode_t, xcb_keysym_t> boundKeys;
    // The keymap changes of the current burst, checked for errors at its end.
    std::vector<xcb_void_cookie_t> bindings;
    std::unique_ptr<QTimer> releaseTimer;

    ~Connection();
    bool open();
    bool loadKeymap();
    void findSpareKeys();
    void forgetLostBindings();
    std::optional<KeyChord> bindSpareKey(char32_t character);
    void releaseSpareKeys();
    bool sync();
    void readState();
    void drainEvents();
    const XkbCharacterMap& currentMap();

    bool usable() const { return connection && keymap && !xcb_connection_has_error(connection.get()); }
    xcb_connection_t* c() const { return connection.get(); }
};

bool X11KeyboardInjector::Connection::open()
{
    int screenNumber = 0;
    connection.reset(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c())) {
        qCInfo(lcKeyboard) << "Cannot open the X display" << qEnvironmentVariable("DISPLAY");
        connection.reset();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        qCInfo(lcKeyboard) << "The X display has no screen" << screenNumber;
        return false;
    }
    root = screens.data->root;

    releaseTimer = std::make_unique<QTimer>();
    releaseTimer->setSingleShot(true);
    releaseTimer->setInterval(spareKeyHoldTime);
    releaseTimer->callOnTimeout([this] {
        if (usable())
            releaseSpareKeys();
    });

    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        qCInfo(lcKeyboard) << "The X server has no XTEST extension";
        return false;
    }
    if (!xkb_x11_setup_xkb_extension(c(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbFirstEvent, nullptr)) {
        qCInfo(lcKeyboard) << "The X server has no usable XKB extension";
        return false;
    }

    // Selected on the core keyboard rather than a device id, so that the selection follows a new
    // keyboard device; the keymap then has to be read again either way.
    constexpr uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr uint16_t newKeyboardDetails =
        XCB_XKB_NKN_DETAIL_KEYCODES | XCB_XKB_NKN_DETAIL_GEOMETRY | XCB_XKB_NKN_DETAIL_DEVICE_ID;
    constexpr uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = newKeyboardDetails;
    details.newKeyboardDetails = newKeyboardDetails;
    xcb_xkb_select_events_aux(c(), XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, mapParts, mapParts, &details);

    context.reset(xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    if (!context || !loadKeymap())
        return false;
    readState();
    return true;
}

bool X11KeyboardInjector::Connection::loadKeymap()
{
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c());
    xkb_keymap* loaded =
        device < 0 ? nullptr : xkb_x11_keymap_new_from_device(context.get(), c(), device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    keymapStale = false;
    if (!loaded) {
        qCInfo(lcKeyboard) << "Cannot read the keymap of the X server's core keyboard";
        return false;
    }
    keymap.reset(loaded);
    maps.clear();
    forgetLostBindings();
    findSpareKeys();
    qCDebug(lcKeyboard) << "Keymap read:" << xkb_keymap_num_layouts(loaded) << "groups";
    return true;
}

X11KeyboardInjector::Connection::~Connection()
{
    // The keys are emptied before the connection closes: nothing else would ever empty them.
    releaseTimer.reset();
    if (!usable() || boundKeys.empty())
        return;
    releaseSpareKeys();
    // Closing a Unix socket with unread data on our side (the notifications of our own changes) makes
    // the server's next read fail, and it drops the connection with our last requests unread. The
    // round trip has it handle them, and leaves nothing unread.
    sync();
}

void X11KeyboardInjector::Connection::findSpareKeys()
{
    spareKeys.clear();
    // A key in the modifier map would also set its modifier when pressed for a character.
    std::set<xcb_keycode_t> modifierKeys;
    const XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(c(), xcb_get_modifier_mapping(c()), nullptr));
    if (!modifiers)
        return;
    const xcb_keycode_t* modifierCodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    modifierKeys.insert(modifierCodes, modifierCodes + xcb_get_modifier_mapping_keycodes_length(modifiers.get()));

    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap.get()), firstXKeycode);
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap.get()), lastXKeycode);
    for (xkb_keycode_t key = last; key >= first; --key) {
        bool empty = !modifierKeys.contains(xcb_keycode_t(key));
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap.get(), key);
        for (xkb_layout_index_t layout = 0; empty && layout < layouts; ++layout) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap.get(), key, layout);
            for (xkb_level_index_t level = 0; empty && level < levels; ++level) {
                const xkb_keysym_t* keysyms = nullptr;
                empty = xkb_keymap_key_get_syms_by_level(keymap.get(), key, layout, level, &keysyms) == 0;
            }
        }
        if (empty)
            spareKeys.push_back(xcb_keycode_t(key));
    }
    qCDebug(lcKeyboard) << spareKeys.size() << "spare keys";
}

void X11KeyboardInjector::Connection::forgetLostBindings()
{
    // A new keymap (setxkbmap, another program) may have replaced what we put on a key; such a key is
    // no longer ours to type with or to empty.
    for (auto it = boundKeys.begin(); it != boundKeys.end();) {
        const xkb_keysym_t* keysyms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), it->first, 0, 0, &keysyms);
        if (count == 1 && keysyms[0] == it->second)
            ++it;
        else
            it = boundKeys.erase(it);
    }
}

std::optional<KeyChord> X11KeyboardInjector::Connection::bindSpareKey(char32_t character)
{
    // Outside a burst nothing is pressed, and a key changed for nothing would stay changed.
    const xcb_keysym_t keysym = character < 0x20 ? XKB_KEY_NoSymbol : keysymForCharacter(character);
    if (!inBurst || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    for (const auto& [key, bound] : boundKeys) {
        if (bound == keysym)
            return KeyChord{key, false, false};
    }
    // A key that carries another character is never given a new one while it is held: the receiver
    // may still have to look up an earlier press of it, and would then type the new character.
    const auto spare = std::find_if(spareKeys.cbegin(), spareKeys.cend(),
                                    [this](xcb_keycode_t key) { return !boundKeys.contains(key); });
    if (spare == spareKeys.cend()) {
        qCInfo(lcKeyboard) << "No spare key left for" << Qt::hex << quint32(character);
        return std::nullopt;
    }
    // Both levels carry it, so that the key types it whatever the Shift state, in every group (a key
    // with one group serves them all).
    const xcb_keysym_t keysyms[2] = {keysym, keysym};
    // The server sends every client its notification of the change before it handles the key events
    // queued behind it on this connection, so each receiver rereads the keymap before the key arrives.
    bindings.push_back(xcb_change_keyboard_mapping_checked(c(), 1, *spare, 2, keysyms));
    boundKeys.emplace(*spare, keysym);
    return KeyChord{*spare, false, false};
}

void X11KeyboardInjector::Connection::releaseSpareKeys()
{
    if (boundKeys.empty())
        return;
    // Only a key that still carries our character is emptied: a keymap set since then (setxkbmap) may
    // have given it a meaning of its own, which this must not take away.
    std::vector<std::pair<xcb_keycode_t, xcb_get_keyboard_mapping_cookie_t>> reads;
    for (const auto& [key, keysym] : boundKeys)
        reads.emplace_back(key, xcb_get_keyboard_mapping(c(), key, 1));
    for (const auto& [key, cookie] : reads) {
        const XcbReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(c(), cookie, nullptr));
        if (!reply)
            continue;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        const xcb_keysym_t ours = boundKeys.at(key);
        const bool stillOurs = std::all_of(keysyms, keysyms + count, [ours](xcb_keysym_t keysym) {
            return keysym == ours || keysym == XKB_KEY_NoSymbol;
        });
        if (!stillOurs)
            continue;
        const xcb_keysym_t none = XKB_KEY_NoSymbol;
        xcb_change_keyboard_mapping(c(), 1, key, 1, &none);
    }
    boundKeys.clear();
    xcb_flush(c());
}

bool X11KeyboardInjector::Connection::sync()
{
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    return reply != nullptr;
}

void X11KeyboardInjector::Connection::readState()
{
    const xcb_xkb_get_state_cookie_t cookie = xcb_xkb_get_state(c(), XCB_XKB_ID_USE_CORE_KBD);
    const XcbReply<xcb_xkb_get_state_reply_t> reply(xcb_xkb_get_state_reply(c(), cookie, nullptr));
    if (!reply)
        return;
    group = reply->group;
    capsLock = (reply->lockedMods & XCB_MOD_MASK_LOCK) != 0;
}

void X11KeyboardInjector::Connection::drainEvents()
{
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c())}) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == 0) {
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event.get());
            qCDebug(lcKeyboard) << "X error" << error->error_code << "on request" << error->major_code << '.'
                                << error->minor_code;
        } else if (type == xkbFirstEvent) {
            // Every XKB event shares the extension's one event code; its kind sits in the second byte.
            const uint8_t xkbType = event->pad0;
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                keymapStale = true;
        } else if (type == XCB_MAPPING_NOTIFY) {
            keymapStale = true;
        }
    }
}

const XkbCharacterMap& X11KeyboardInjector::Connection::currentMap()
{
    auto it = maps.find(group);
    if (it == maps.end())
        it = maps.try_emplace(group, keymap.get(), group).first;
    return it->second;
}

X11KeyboardInjector::X11KeyboardInjector()
    : m_x(std::make_unique<Connection>())
{
    if (!m_x->open()) {
        m_x->keymap.reset();
        m_x->connection.reset();
    }
}

X11KeyboardInjector::~X11KeyboardInjector() = default;

bool X11KeyboardInjector::isAvailable() const
{
    return m_x->usable();
}

void X11KeyboardInjector::beginBurst()
{
    if (!m_x->usable())
        return;
    m_x->inBurst = true;
    // The reply to this round trip comes after every notification the server sent before it, so a
    // keymap change that happened before the burst is already queued when the events are drained.
    m_x->readState();
    m_x->drainEvents();
    if (m_x->keymapStale)
        m_x->loadKeymap();
}

void X11KeyboardInjector::endBurst(BurstDone done)
{
    if (!m_x->usable()) {
        if (done)
            done(false);
        return;
    }
    m_x->inBurst = false;
    bool delivered = true;
    if (m_x->bindings.empty()) {
        xcb_flush(m_x->c());
    } else {
        // The round trip is also what the hold time counts from: the server has handled every event.
        delivered = m_x->sync();
        for (const xcb_void_cookie_t cookie : m_x->bindings) {
            if (const XcbReply<xcb_generic_error_t> error{xcb_request_check(m_x->c(), cookie)}) {
                qCInfo(lcKeyboard) << "The X server refused a spare key its character: error" << error->error_code;
                delivered = false;
            }
        }
        m_x->bindings.clear();
    }
    if (!m_x->boundKeys.empty())
        m_x->releaseTimer->start();
    if (done)
        done(delivered && !xcb_connection_has_error(m_x->c()));
}

std::optional<KeyChord> X11KeyboardInjector::chordForCharacter(char32_t character)
{
    if (!m_x->usable())
        return std::nullopt;
    if (const std::optional<KeyChord> chord = m_x->currentMap().chordForCharacter(character))
        return chord;
    return m_x->bindSpareKey(character);
}

std::optional<quint32> X11KeyboardInjector::keyForVirtualKey(quint8 virtualKey)
{
    if (!m_x->usable())
        return std::nullopt;
    return m_x->currentMap().keyForVirtualKey(virtualKey);
}

std::optional<quint32> X11KeyboardInjector::modifierKey(ModifierKey modifier)
{
    if (!m_x->usable())
        return std::nullopt;
    const XkbCharacterMap& map = m_x->currentMap();
    switch (modifier) {
    case ModifierKey::Shift:
        return map.shiftKey();
    case ModifierKey::AltGr:
        return map.altGrKey();
    case ModifierKey::CapsLock:
        return map.capsLockKey();
    }
    return std::nullopt;
}

bool X11KeyboardInjector::isCapsLockOn()
{
    if (!m_x->usable())
        return false;
    // Inside a burst the server has not seen the queued keys yet; the state read at its start is the
    // one the burst works from.
    if (!m_x->inBurst)
        m_x->readState();
    return m_x->capsLock;
}

void X11KeyboardInjector::sendKey(quint32 key, bool down)
{
    if (!m_x->usable() || key > 255)
        return;
    xcb_test_fake_input(m_x->c(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(key), XCB_CURRENT_TIME,
                        m_x->root, 0, 0, 0);
}
