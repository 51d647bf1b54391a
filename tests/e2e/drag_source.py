#!/usr/bin/python3
# Another program a user drags from: one window whose whole area starts a drag
# of a link or of a file, as a browser or a file manager offers them.
#
#   drag_source.py link URL | file PATH
#
# Tells on its standard output what the drag went through, a line each:
# "ready" once shown, "begin", "accepted" once a target under the pointer
# would take it, "dropped" or "cancelled".
import sys

import gi

gi.require_version('Gdk', '4.0')
gi.require_version('Gtk', '4.0')
from gi.repository import Gdk, Gio, GLib, GObject, Gtk  # noqa: E402

kind, value = sys.argv[1], sys.argv[2]


def say(line):
    print(line, flush=True)


def content():
    if kind == 'filelist':
        files = Gdk.FileList.new_from_list([Gio.File.new_for_path(value)])
        return Gdk.ContentProvider.new_for_value(GObject.Value(Gdk.FileList, files))
    if kind == 'urilist':
        uri = Gio.File.new_for_path(value).get_uri()
        return Gdk.ContentProvider.new_for_bytes('text/uri-list', GLib.Bytes.new((uri + '\r\n').encode()))
    if kind == 'file':
        uri = Gio.File.new_for_path(value).get_uri()
        files = Gdk.FileList.new_from_list([Gio.File.new_for_path(value)])
        return Gdk.ContentProvider.new_union([
            Gdk.ContentProvider.new_for_value(GObject.Value(Gdk.FileList, files)),
            Gdk.ContentProvider.new_for_bytes('text/uri-list', GLib.Bytes.new((uri + '\r\n').encode())),
        ])
    return Gdk.ContentProvider.new_union([
        Gdk.ContentProvider.new_for_bytes('text/uri-list', GLib.Bytes.new((value + '\r\n').encode())),
        Gdk.ContentProvider.new_for_bytes('text/plain;charset=utf-8', GLib.Bytes.new(value.encode())),
    ])


def on_begin(source, drag):
    say('begin')
    drag.connect('notify::selected-action',
                 lambda d, _: d.get_selected_action() and say('accepted'))
    drag.connect('drop-performed', lambda d: say('dropped'))
    drag.connect('cancel', lambda d, reason: say('cancelled'))


def on_activate(app):
    window = Gtk.ApplicationWindow(application=app, title='Drag source')
    window.set_default_size(160, 120)
    label = Gtk.Label(label='Drag me')
    source = Gtk.DragSource(actions=Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    source.connect('prepare', lambda s, x, y: content())
    source.connect('drag-begin', on_begin)
    label.add_controller(source)
    window.set_child(label)
    window.connect('map', lambda w: say('ready'))
    window.present()


app = Gtk.Application(application_id='test.varnel.DragSource', flags=Gio.ApplicationFlags.NON_UNIQUE)
app.connect('activate', on_activate)
app.run([])
