#include "screen_picture.h"

#include <cstring>

namespace {

// A device-independent bitmap of the given size and depth, selected into a memory DC.
class dib {
public:
    dib(int width, int height, WORD bits_per_pixel) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = bits_per_pixel;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_dc && m_bitmap) m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~dib() {
        if (m_previous) SelectObject(m_dc, m_previous);
        if (m_bitmap) DeleteObject(m_bitmap);
        if (m_dc) DeleteDC(m_dc);
    }
    dib(const dib&) = delete;
    dib& operator=(const dib&) = delete;

    bool ok() const { return m_previous && m_bits; }
    HDC dc() const { return m_dc; }
    const void* bits() const { return m_bits; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    void* m_bits = nullptr;
};

}  // namespace

std::vector<uint8_t> screen_bmp(const RECT& area, WORD bits_per_pixel) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || (bits_per_pixel != 24 && bits_per_pixel != 32)) return {};
    dib picture(width, height, bits_per_pixel);
    if (!picture.ok()) return {};
    HDC screen = GetDC(nullptr);
    bool copied = BitBlt(picture.dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != FALSE;
    ReleaseDC(nullptr, screen);
    if (!copied) return {};
    GdiFlush();

    // Rows are padded to whole 32-bit words, in the file as in the bitmap.
    const size_t stride = (static_cast<size_t>(width) * bits_per_pixel / 8 + 3) & ~size_t{3};
    const size_t pixel_bytes = stride * static_cast<size_t>(height);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = bits_per_pixel;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixel_bytes);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixel_bytes);

    std::vector<uint8_t> bmp(file.bfSize);
    std::memcpy(bmp.data(), &file, sizeof file);
    std::memcpy(bmp.data() + sizeof file, &info, sizeof info);
    std::memcpy(bmp.data() + file.bfOffBits, picture.bits(), pixel_bytes);
    return bmp;
}

bool save_screen_bmp(const std::wstring& path, const RECT& area, WORD bits_per_pixel) {
    std::vector<uint8_t> bmp = screen_bmp(area, bits_per_pixel);
    if (bmp.empty()) return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bmp.data(), static_cast<DWORD>(bmp.size()), &written, nullptr) && written == bmp.size();
    CloseHandle(file);
    return ok;
}

bool save_window_bmp(HWND window, const std::wstring& path) {
    if (!IsWindow(window)) return false;
    // Painted now, frame and children included, rather than whenever the queue gets to
    // it: a picture taken right after a dialog closed over the window shows it whole.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    RECT area;
    GetWindowRect(window, &area);
    // Without a window manager (Wine on a bare X display) nobody draws the caption: the
    // picture starts at the menu bar, or at the client area when there is none.
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) {
        MENUBARINFO bar{};
        bar.cbSize = sizeof bar;
        POINT client{0, 0};
        ClientToScreen(window, &client);
        area.top = GetMenu(window) && GetMenuBarInfo(window, OBJID_MENU, 0, &bar) ? bar.rcBar.top : client.y;
    }
    return save_screen_bmp(path, area, 24);
}
