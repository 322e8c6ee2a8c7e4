'''A stand-in for the desktop's session manager on a private session bus.

GTK 4.8 on X11 (outside a sandbox) keeps the screen awake through
org.gnome.SessionManager: Inhibit(app_id, toplevel_xid, reason, flags) gives
a cookie, Uninhibit(cookie) ends it. It looks for the name once, when the
application starts, so this stand-in must be on the bus before the program.
python3-dbusmock logs every call to the file given with -l.
'''

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False


def load(mock, _parameters):
    mock.next_cookie = 1
    mock.AddMethods(MAIN_IFACE, [
        ('Inhibit', 'susu', 'u', 'ret = self.next_cookie; self.next_cookie += 1'),
        ('Uninhibit', 'u', '', ''),
        ('IsInhibited', 'u', 'b', 'ret = False'),
        # The accessibility registry registers itself as a client.
        ('RegisterClient', 'ss', 'o', 'ret = "/org/gnome/SessionManager/Client1"'),
    ])
