#include "platform/wayland/waylandcalls.h"

#include <QDeadlineTimer>

#include <QLoggingCategory>
#include <algorithm>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

bool flushWayland(wl_display* display)
{
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN)
            return false;
        pollfd writable{wl_display_get_fd(display), POLLOUT, 0};
        if (poll(&writable, 1, waylandTimeoutMs) <= 0) {
            qCWarning(lcKeyboard) << "The compositor takes no more key events";
            return false;
        }
    }
    return true;
}

void readWaylandEvents(wl_display* display)
{
    while (wl_display_prepare_read(display) != 0) {
        // A broken connection keeps its queue; the next burst notices and connects again.
        if (wl_display_dispatch_pending(display) < 0)
            return;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    wl_display_dispatch_pending(display);
}

namespace {

void syncDone(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}
constexpr wl_callback_listener syncListener = {syncDone};

} // namespace

// wl_display_roundtrip waits for ever, and a compositor that hangs must not hang the program with it.
bool waylandRoundTrip(wl_display* display)
{
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &syncListener, &done);
    const QDeadlineTimer deadline(waylandTimeoutMs);
    bool alive = flushWayland(display);
    while (alive && !done && !deadline.hasExpired()) {
        if (wl_display_dispatch_pending(display) < 0) {
            alive = false;
            break;
        }
        if (done)
            break;
        if (wl_display_prepare_read(display) != 0)
            continue;
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&readable, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) > 0 && (readable.revents & POLLIN)) {
            if (wl_display_read_events(display) < 0)
                alive = false;
        } else {
            wl_display_cancel_read(display);
        }
    }
    if (alive && wl_display_dispatch_pending(display) < 0)
        alive = false;
    wl_callback_destroy(callback);
    return alive && done && wl_display_get_error(display) == 0;
}

QString describeWaylandError(wl_display* display)
{
    const int error = wl_display_get_error(display);
    if (error == 0)
        return QStringLiteral("the compositor did not answer within %1 ms").arg(waylandTimeoutMs);
    if (error != EPROTO)
        return QStringLiteral("the Wayland connection failed: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return QStringLiteral("the compositor refused %1 (protocol error %2)")
        .arg(QString::fromLatin1(interface ? interface->name : "a request"))
        .arg(code);
}

bool WaylandConnection::connectDisplay(const wl_registry_listener* listener, void* data)
{
    failure.clear();
    display = wl_display_connect(nullptr);
    if (!display) {
        failure =
            QStringLiteral("cannot connect to the Wayland display %1").arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, listener, data);
    return true;
}

void WaylandConnection::disconnectDisplay()
{
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_disconnect(display);
    display = nullptr;
    registry = nullptr;
    seat = nullptr;
    held.clear();
    unflushed = 0;
}

void WaylandConnection::requestSent()
{
    if (++unflushed >= waylandRequestsBetweenFlushes)
        flush();
}

bool WaylandConnection::flush()
{
    unflushed = 0;
    return flushWayland(display);
}

void WaylandConnection::keySent(quint32 key, bool down)
{
    ++burstEvents;
    if (down && !held.contains(key))
        held.append(key);
    else if (!down)
        held.removeOne(key);
    requestSent();
}
