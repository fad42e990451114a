#!/usr/bin/env python3
"""Exits 0 if the X server shows no mouse button down, 1 if it shows one, 2 without a display.

A button shows as down from the moment the server carries out its press until it carries out
its release; a release that the server holds back (while a client's grab freezes the pointer)
keeps it down. Through libX11 itself, which every X program here has.
"""

import ctypes
import sys

BUTTONS = 0x1F00  # Button1Mask to Button5Mask in the pointer's state

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryPointer.argtypes = ([ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2
                            + [ctypes.POINTER(ctypes.c_int)] * 4 + [ctypes.POINTER(ctypes.c_uint)])
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x.XOpenDisplay(None)
if not display:
    sys.exit(2)
window, at, state = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_uint()
x.XQueryPointer(display, x.XDefaultRootWindow(display), ctypes.byref(window), ctypes.byref(window),
                ctypes.byref(at), ctypes.byref(at), ctypes.byref(at), ctypes.byref(at), ctypes.byref(state))
x.XCloseDisplay(display)
sys.exit(1 if state.value & BUTTONS else 0)
