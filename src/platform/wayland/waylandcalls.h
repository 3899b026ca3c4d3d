#pragma once

#include <QString>

struct wl_display;

// What the Wayland backends do alike on connections of their own.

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
