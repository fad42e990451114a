// Qt's headers for Linux include this file when they are read as Windows ones (windows_syntax.sh),
// and Debian 13 no longer ships it. It names the Windows handle types Qt's headers use, as opaque
// pointers, and nothing more; a Qt whose headers have their own copy finds that one first.
#pragma once

#define THREAD_SAMPLE_WINDOWS_HANDLE(name) struct name##__; typedef struct name##__ *name

THREAD_SAMPLE_WINDOWS_HANDLE(HINSTANCE);
THREAD_SAMPLE_WINDOWS_HANDLE(HDC);
THREAD_SAMPLE_WINDOWS_HANDLE(HWND);
THREAD_SAMPLE_WINDOWS_HANDLE(HFONT);
THREAD_SAMPLE_WINDOWS_HANDLE(HBITMAP);
THREAD_SAMPLE_WINDOWS_HANDLE(HICON);
THREAD_SAMPLE_WINDOWS_HANDLE(HRGN);
THREAD_SAMPLE_WINDOWS_HANDLE(HMONITOR);
THREAD_SAMPLE_WINDOWS_HANDLE(HGLRC);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

#undef THREAD_SAMPLE_WINDOWS_HANDLE
