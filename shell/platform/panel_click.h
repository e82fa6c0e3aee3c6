#pragma once

#include <QPoint>
#include <optional>

// Where a status-notifier panel asked for the tray's menu. Panels that draw no menu of their
// own (swaybar, waybar on a left click) call the item's Activate or ContextMenu with the
// screen position of the click; Qt's item drops it and reports only the kind of click.
namespace panel_click {

// From now on, notes the position of each such call; call once, before the tray icon exists.
void follow();
// The position of the call Qt is reporting now, once; nothing for a click a panel reported
// without one (the XEmbed tray, a dbusmenu entry).
std::optional<QPoint> take();

}  // namespace panel_click
