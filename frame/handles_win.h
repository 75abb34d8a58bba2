// RAII owners of Win32 handles. Each closes its handle when it goes; copying is
// deleted, moving hands the handle over.
#pragma once

#include <windows.h>
#include <uxtheme.h>
#include <wincrypt.h>

#include <utility>

template <class Handle, class Traits>
class win32_handle {
public:
    win32_handle() = default;
    explicit win32_handle(Handle h) : m_handle(h) {}
    win32_handle(const win32_handle&) = delete;
    win32_handle& operator=(const win32_handle&) = delete;
    win32_handle(win32_handle&& other) noexcept : m_handle(other.detach()) {}
    win32_handle& operator=(win32_handle&& other) noexcept {
        reset(other.detach());
        return *this;
    }
    ~win32_handle() { reset(); }

    Handle get() const { return m_handle; }
    explicit operator bool() const { return m_handle != Traits::invalid(); }
    // Gives the handle away: the caller closes it.
    Handle detach() { return std::exchange(m_handle, Traits::invalid()); }
    void reset(Handle h = Traits::invalid()) {
        if (m_handle != Traits::invalid()) Traits::close(m_handle);
        m_handle = h;
    }

private:
    Handle m_handle = Traits::invalid();
};

struct kernel_handle_traits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Handles whose "none" is INVALID_HANDLE_VALUE (CreateFile, FindFirstFile uses its own).
struct file_handle_traits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
struct registry_key_traits {
    static HKEY invalid() { return nullptr; }
    static void close(HKEY h) { RegCloseKey(h); }
};
struct module_traits {
    static HMODULE invalid() { return nullptr; }
    static void close(HMODULE h) { FreeLibrary(h); }
};
struct find_handle_traits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { FindClose(h); }
};
struct gdi_font_traits {
    static HFONT invalid() { return nullptr; }
    static void close(HFONT h) { DeleteObject(h); }
};
struct gdi_brush_traits {
    static HBRUSH invalid() { return nullptr; }
    static void close(HBRUSH h) { DeleteObject(h); }
};
struct icon_traits {
    static HICON invalid() { return nullptr; }
    static void close(HICON h) { DestroyIcon(h); }
};
struct menu_traits {
    static HMENU invalid() { return nullptr; }
    static void close(HMENU h) { DestroyMenu(h); }
};
struct gdi_region_traits {
    static HRGN invalid() { return nullptr; }
    static void close(HRGN h) { DeleteObject(h); }
};
// A visual-style theme opened with OpenThemeData.
struct theme_traits {
    static HTHEME invalid() { return nullptr; }
    static void close(HTHEME h) { CloseThemeData(h); }
};
// A window this code created and destroys itself (not one that a dialog or a parent
// destroys with its children).
struct window_traits {
    static HWND invalid() { return nullptr; }
    static void close(HWND h) { DestroyWindow(h); }
};
// Memory that a system call allocated and the caller frees with LocalFree
// (FormatMessage with FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW).
struct local_memory_traits {
    static HLOCAL invalid() { return nullptr; }
    static void close(HLOCAL h) { LocalFree(h); }
};
// Memory that the shell or COM allocated for the caller (an item identifier list from
// SHBrowseForFolder, and the like), freed with CoTaskMemFree.
struct co_task_memory_traits {
    static void* invalid() { return nullptr; }
    static void close(void* p) { CoTaskMemFree(p); }
};
// CryptoAPI: a provider context, a key and a hash. A hash and a key must go before
// the provider they came from, so declare the provider first.
struct crypt_provider_traits {
    static HCRYPTPROV invalid() { return 0; }
    static void close(HCRYPTPROV h) { CryptReleaseContext(h, 0); }
};
struct crypt_key_traits {
    static HCRYPTKEY invalid() { return 0; }
    static void close(HCRYPTKEY h) { CryptDestroyKey(h); }
};
struct crypt_hash_traits {
    static HCRYPTHASH invalid() { return 0; }
    static void close(HCRYPTHASH h) { CryptDestroyHash(h); }
};
// A security identifier from AllocateAndInitializeSid.
struct sid_traits {
    static PSID invalid() { return nullptr; }
    static void close(PSID sid) { FreeSid(sid); }
};

using kernel_handle_t = win32_handle<HANDLE, kernel_handle_traits>;
using file_handle_t = win32_handle<HANDLE, file_handle_traits>;
using registry_key_t = win32_handle<HKEY, registry_key_traits>;
using module_t = win32_handle<HMODULE, module_traits>;
using find_handle_t = win32_handle<HANDLE, find_handle_traits>;
using font_t = win32_handle<HFONT, gdi_font_traits>;
using brush_t = win32_handle<HBRUSH, gdi_brush_traits>;
using menu_t = win32_handle<HMENU, menu_traits>;
using icon_t = win32_handle<HICON, icon_traits>;
using region_t = win32_handle<HRGN, gdi_region_traits>;
using theme_t = win32_handle<HTHEME, theme_traits>;
using window_t = win32_handle<HWND, window_traits>;
using local_memory_t = win32_handle<HLOCAL, local_memory_traits>;
using co_task_memory_t = win32_handle<void*, co_task_memory_traits>;
using crypt_provider_t = win32_handle<HCRYPTPROV, crypt_provider_traits>;
using crypt_key_t = win32_handle<HCRYPTKEY, crypt_key_traits>;
using crypt_hash_t = win32_handle<HCRYPTHASH, crypt_hash_traits>;
using sid_t = win32_handle<PSID, sid_traits>;

// The device context of a window's client area, obtained with GetDC, released with
// ReleaseDC.
class window_dc {
public:
    explicit window_dc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
    ~window_dc() {
        if (m_dc) ReleaseDC(m_window, m_dc);
    }
    window_dc(const window_dc&) = delete;
    window_dc& operator=(const window_dc&) = delete;
    HDC get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

// The device context of a whole window, non-client area included (GetWindowDC),
// released with ReleaseDC.
class whole_window_dc {
public:
    explicit whole_window_dc(HWND window) : m_window(window), m_dc(GetWindowDC(window)) {}
    ~whole_window_dc() {
        if (m_dc) ReleaseDC(m_window, m_dc);
    }
    whole_window_dc(const whole_window_dc&) = delete;
    whole_window_dc& operator=(const whole_window_dc&) = delete;
    HDC get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

// Painting a window in answer to WM_PAINT: BeginPaint now, EndPaint when it goes.
class paint_dc {
public:
    explicit paint_dc(HWND window) : m_window(window), m_dc(BeginPaint(window, &m_paint)) {}
    ~paint_dc() { EndPaint(m_window, &m_paint); }
    paint_dc(const paint_dc&) = delete;
    paint_dc& operator=(const paint_dc&) = delete;
    HDC get() const { return m_dc; }
    // The part of the client area to paint.
    const RECT& area() const { return m_paint.rcPaint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// A GDI object selected into a device context until the selection goes.
class gdi_selection {
public:
    gdi_selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~gdi_selection() { SelectObject(m_dc, m_previous); }
    gdi_selection(const gdi_selection&) = delete;
    gdi_selection& operator=(const gdi_selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A text colour set on a device context until the selection goes.
class text_colour_selection {
public:
    text_colour_selection(HDC dc, COLORREF colour) : m_dc(dc), m_previous(SetTextColor(dc, colour)) {}
    ~text_colour_selection() { SetTextColor(m_dc, m_previous); }
    text_colour_selection(const text_colour_selection&) = delete;
    text_colour_selection& operator=(const text_colour_selection&) = delete;

private:
    HDC m_dc;
    COLORREF m_previous;
};

// A background mode (OPAQUE, TRANSPARENT) set on a device context until the
// selection goes.
class background_mode_selection {
public:
    background_mode_selection(HDC dc, int mode) : m_dc(dc), m_previous(SetBkMode(dc, mode)) {}
    ~background_mode_selection() { SetBkMode(m_dc, m_previous); }
    background_mode_selection(const background_mode_selection&) = delete;
    background_mode_selection& operator=(const background_mode_selection&) = delete;

private:
    HDC m_dc;
    int m_previous;
};

// A critical section and its scoped lock.
class critical_section {
public:
    critical_section() { InitializeCriticalSection(&m_section); }
    ~critical_section() { DeleteCriticalSection(&m_section); }
    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;
    void enter() { EnterCriticalSection(&m_section); }
    void leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class critical_section_lock {
public:
    explicit critical_section_lock(critical_section& section) : m_section(section) { m_section.enter(); }
    ~critical_section_lock() { m_section.leave(); }
    critical_section_lock(const critical_section_lock&) = delete;
    critical_section_lock& operator=(const critical_section_lock&) = delete;

private:
    critical_section& m_section;
};
