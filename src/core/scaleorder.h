#pragma once

#include <QLatin1StringView>
#include <QStringView>

#include <functional>
#include <optional>

// The four scale commands as something other than a button can ask for them: the command line of
// a later start, and hot keys. The names are what users type after --command and keep their text.
enum class ScaleOrder { Tare, Zero, Print, Special };

// What the window made of an order handed to it.
enum class OrderOutcome {
    Sent,
    // Neither the serial port nor the Ethernet link is open, so nothing could reach the scale.
    LinkClosed,
    // The link is open, but the button sent nothing (the cyclic reading holds the scale, or the
    // special command's box was open for editing and the click closed it).
    NotSent,
    // The link is open and the button sent the command, but it did not go out: the serial device took
    // not all of it in time (a scale holding XOFF), or the Ethernet scale's address is not known.
    NotDelivered,
};

// Told once what became of an order, at once or once the link has taken the command or given up.
using OrderAnswer = std::function<void(OrderOutcome outcome)>;

std::optional<ScaleOrder> scaleOrderFromName(QStringView name);
QLatin1StringView scaleOrderName(ScaleOrder order);
