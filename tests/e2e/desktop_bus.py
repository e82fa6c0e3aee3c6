"""The desktop's side of a private session bus, for the end-to-end tests.

serve [--watcher | --silent-watcher] [--portal answer|refuse|error|silent-bind|empty-bind] [--screensavers]
    Owns the status-notifier watcher (a host is registered; or one that never answers), a
    GlobalShortcuts portal (a binding never answered, or answered with no shortcut) and/or
    the screen savers' names of the common desktops, prints one JSON line per thing the program
    did (items registered, shortcut requests) and reads commands on standard input:
    "activate ID" emits the portal's Activated signal, "screensaver NAME true|false" the
    ActiveChanged signal of the screen saver that owns NAME (which GetActive answers from then
    on; a screen saver is off until told), "release NAME" gives NAME up.
press Activate|ContextMenu X Y
    Calls the item's method with a click's screen position, as panels that draw no menu do.
impostor NAME true|false
    Emits a screen saver's ActiveChanged signal from a connection that does not own NAME.
item
    Reads the registered item as a panel would: its properties and its exported menu.
click LABEL
    Chooses the item's menu entry with that label, as a panel does on a click.
"""
import json
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
SCREENSAVERS = ["org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.mate.ScreenSaver",
                "org.cinnamon.ScreenSaver", "org.xfce.ScreenSaver"]

SCREENSAVER_INTERFACES = "".join(f"""<interface name="{name}">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>""" for name in SCREENSAVERS)

INTERFACES = Gio.DBusNodeInfo.new_for_xml(f"""
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
  <interface name="{SHORTCUTS}">
    <method name="CreateSession">
      <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  {SCREENSAVER_INTERFACES}
</node>""")


def say(**record):
    print(json.dumps(record), flush=True)


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


class Watcher:
    def __init__(self, connection):
        self.items = []
        self.connection = connection
        connection.register_object("/StatusNotifierWatcher", INTERFACES.lookup_interface(WATCHER),
                                   self.call, self.get, None)

    def call(self, connection, sender, path, interface, method, args, invocation):
        if method == "RegisterStatusNotifierItem":
            # An item names its bus name, or only its path on the caller's connection.
            service = args[0] if not args[0].startswith("/") else sender
            self.items.append(service)
            say(event="item", service=service)
            connection.emit_signal(None, path, WATCHER, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def get(self, connection, sender, path, interface, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", self.items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]


class Portal:
    def __init__(self, connection, mode):
        self.mode = mode
        self.sessions = []
        self.connection = connection
        connection.register_object(PORTAL_PATH, INTERFACES.lookup_interface(SHORTCUTS), self.call, self.get, None)

    def request_path(self, sender, options):
        return f"{PORTAL_PATH}/request/{sender[1:].replace('.', '_')}/{options['handle_token']}"

    def respond(self, sender, path, code, results):
        # Sent after the method's reply, and before any Activated a test asks for later, so
        # the program sees them in that order.
        self.connection.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                    GLib.Variant("(ua{sv})", (code, results)))

    def call(self, connection, sender, path, interface, method, args, invocation):
        if method == "CreateSession":
            options = args[0]
            session = f"{PORTAL_PATH}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
            say(event="create_session", session=session)
            if self.mode == "error":
                invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "Global shortcuts are turned off")
                return
            request = self.request_path(sender, options)
            self.sessions.append(session)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            self.respond(sender, request, 0, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, parent, options = args
            say(event="bind", session=session, parent=parent,
                shortcuts=[{"id": id, **properties} for id, properties in shortcuts])
            request = self.request_path(sender, options)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            if self.mode == "refuse":
                self.respond(sender, request, 2, {})
            elif self.mode == "empty-bind":
                self.respond(sender, request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", [])})
            elif self.mode == "silent-bind":
                pass
            else:
                bound = [(id, {"description": GLib.Variant("s", p["description"]),
                               "trigger_description": GLib.Variant("s", "Ctrl+Alt+Shift+W")}) for id, p in shortcuts]
                self.respond(sender, request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})

    def get(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def activate(self, shortcut):
        for session in self.sessions:
            self.connection.emit_signal(None, PORTAL_PATH, SHORTCUTS, "Activated",
                                        GLib.Variant("(osta{sv})", (session, shortcut, 0, {})))


def screensaver_path(name):
    # Each desktop's screen saver has its own path and interface, both named after it.
    return "/" + name.replace(".", "/")


def screensaver_active_changed(connection, name, active):
    connection.emit_signal(None, screensaver_path(name), name, "ActiveChanged", GLib.Variant("(b)", (active == "true",)))


class ScreenSavers:
    def __init__(self, connection):
        self.active = {name: False for name in SCREENSAVERS}
        self.owned = {}
        for name in SCREENSAVERS:
            connection.register_object(screensaver_path(name), INTERFACES.lookup_interface(name), self.call, None, None)
            self.owned[name] = Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE, None, None)

    def call(self, connection, sender, path, interface, method, args, invocation):
        say(event="get_active", service=interface)
        invocation.return_value(GLib.Variant("(b)", (self.active[interface],)))

    def change(self, connection, name, active):
        self.active[name] = active == "true"
        screensaver_active_changed(connection, name, active)
        say(event="active_changed", service=name, active=self.active[name])


def silent_owner(name):
    """A connection of its own that owns `name` and drops every call made to it unanswered."""
    connection = Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    def drop(connection, message, incoming):
        if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            say(event="unanswered", member=message.get_member())
            return None
        return message
    connection.add_filter(drop)
    Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE, None, None)
    connection.flush_sync(None)
    return connection


def serve(argv):
    connection = bus()
    portal = None
    silent = None
    if "--watcher" in argv:
        Watcher(connection)
        Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.NONE, None, None)
    if "--silent-watcher" in argv:
        silent = silent_owner(WATCHER)
    if "--portal" in argv:
        portal = Portal(connection, argv[argv.index("--portal") + 1])
        Gio.bus_own_name_on_connection(connection, PORTAL, Gio.BusNameOwnerFlags.NONE, None, None)
    screensavers = ScreenSavers(connection) if "--screensavers" in argv else None

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        verb, _, argument = line.strip().partition(" ")
        if verb == "activate" and portal:
            portal.activate(argument)
        elif verb == "screensaver" and screensavers:
            screensavers.change(connection, *argument.split(" "))
        elif verb == "release" and screensavers and argument in screensavers.owned:
            Gio.bus_unown_name(screensavers.owned.pop(argument))
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
    # The names are owned once the bus has answered the calls above.
    connection.flush_sync(None)
    GLib.idle_add(lambda: say(event="ready", address=Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)) and False)
    loop.run()


def get(connection, name, path, interface, method, args, reply_type):
    return connection.call_sync(name, path, interface, method, args, GLib.VariantType(reply_type),
                                Gio.DBusCallFlags.NONE, 5000, None).unpack()


def registered_item(connection):
    (items,) = get(connection, WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                   GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")), "(v)")
    if not items:
        raise SystemExit("no item registered")
    return items[-1]


def menu_entries(connection, service, menu_path):
    _, (_, _, children) = get(connection, service, menu_path, MENU, "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    return [{"id": id, **properties} for id, properties, _ in children]


def item(argv):
    connection = bus()
    service = registered_item(connection)
    (properties,) = get(connection, service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                        GLib.Variant("(s)", (ITEM,)), "(a{sv})")
    icon, pixmaps, title, description = properties["ToolTip"]
    say(service=service, IconName=properties["IconName"], Title=properties["Title"], Id=properties["Id"],
        IconPixmapSizes=[[w, h] for w, h, _ in properties["IconPixmap"]],
        ToolTip={"icon": icon, "title": title, "description": description},
        Menu=properties["Menu"], entries=menu_entries(connection, service, properties["Menu"]))


def click(argv):
    connection = bus()
    service = registered_item(connection)
    (menu_path,) = get(connection, service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                       GLib.Variant("(ss)", (ITEM, "Menu")), "(v)")
    entry = next(e for e in menu_entries(connection, service, menu_path) if e.get("label") == argv[0])
    get(connection, service, menu_path, MENU, "Event",
        GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0), 0)), "()")


def press(argv):
    connection = bus()
    method, x, y = argv[0], int(argv[1]), int(argv[2])
    get(connection, registered_item(connection), "/StatusNotifierItem", ITEM, method, GLib.Variant("(ii)", (x, y)), "()")


def impostor(argv):
    connection = bus()
    screensaver_active_changed(connection, *argv)
    connection.flush_sync(None)


if __name__ == "__main__":
    {"serve": serve, "item": item, "click": click, "press": press, "impostor": impostor}[sys.argv[1]](sys.argv[2:])
