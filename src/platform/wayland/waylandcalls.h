#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>

struct wl_display;
struct wl_registry;
struct wl_registry_listener;
struct wl_seat;

// What the Wayland backends do alike on connections of their own.

Q_DECLARE_LOGGING_CATEGORY(lcKeyboard)

// libwayland 1.21 flushes by itself when its 4 KiB output buffer fills, and ends the connection when
// the socket cannot take it at that moment (a compositor busy with a long burst). Flushing ourselves
// well before that, waiting for the socket when it is full, keeps the library from ever trying.
constexpr int waylandRequestsBetweenFlushes = 64;
constexpr int waylandTimeoutMs = 2000;

// Sends what is queued, waiting up to waylandTimeoutMs for a full socket; false when the compositor
// takes nothing more or the connection broke.
bool flushWayland(wl_display* display);
// Handles whatever the compositor has sent, without waiting for more. Nothing on a backend's
// connection may pile up unread in the socket (a seat's capabilities, outputs coming and going).
void readWaylandEvents(wl_display* display);
// Waits until the compositor has handled every request sent so far, at most waylandTimeoutMs, handling
// the events that come meanwhile; false when it did not answer in time or the connection broke.
bool waylandRoundTrip(wl_display* display);
// Why the connection failed, or a round trip did not come back, for the log: a protocol error names
// the refused interface.
QString describeWaylandError(wl_display* display);

// The part of a backend's connection that every backend has: the display, the registry it binds from,
// the seat, the keys it holds down, and the requests not yet flushed.
struct WaylandConnection
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    QList<quint32> held;
    int unflushed = 0;
    int burstEvents = 0;
    QString failure;

    // Connects to WAYLAND_DISPLAY and listens to its registry, with data for the listener; false, with
    // failure, when there is no display.
    bool connectDisplay(const wl_registry_listener* listener, void* data);
    // Destroys the seat and the registry and disconnects; the backend destroys its own objects first.
    void disconnectDisplay();
    // Counts a request, and flushes every waylandRequestsBetweenFlushes of them.
    void requestSent();
    bool flush();
    // Counts a key event and remembers which keys are down, so that a burst's end can release them.
    void keySent(quint32 key, bool down);
};

// A compositor that restarted (or dropped us) leaves a dead connection; the next burst tries anew. A
// backend's connection has open(), close(), usable() and the WaylandConnection part; the two texts
// start the log lines that say the connection ended and that a new one failed.
template <typename Connection>
void reconnectIfEnded(Connection& connection, const char* endedText, const char* failedText)
{
    if (!connection.display || connection.usable())
        return;
    qCInfo(lcKeyboard) << endedText << describeWaylandError(connection.display) << "- connecting again";
    connection.close();
    if (!connection.open()) {
        qCInfo(lcKeyboard) << failedText << connection.failure;
        const QString failure = connection.failure;
        connection.close();
        connection.failure = failure;
    }
}
