#pragma once

#include "platform/xkbhandles.h"
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Owning pointers for the C objects of xcb (libxkbcommon's come with platform/xkbhandles.h).

struct XcbFree
{
    void operator()(void* pointer) const { std::free(pointer); }
};

// xcb replies and events are malloc'ed by the library and freed by the caller.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

struct XcbDisconnect
{
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnectionPtr = std::unique_ptr<xcb_connection_t, XcbDisconnect>;
