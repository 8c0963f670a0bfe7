#include "platform/report/Code128.h"

#include <zint.h>

#include <cstring>
#include <memory>

namespace {
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
} // namespace

Code128Bars code128Bars(const QByteArray &data)
{
    Code128Bars out;
    // Longer texts would not fit any printed field; zint limits Code 128 to 160 characters anyway.
    if (data.isEmpty() || data.size() > 160)
        return out;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return out;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->scale = 0.5f; // vector coordinates in modules (zint doubles the scale for vectors)
    const int err = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), 0);
    if (err >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0)
        return out;
    // Bars in the symbol's own units, then converted to modules by the symbol's width.
    const double unit = double(symbol->vector->width) / symbol->width;
    for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        out.bars.append({r->x / unit, r->width / unit});
    out.modules = symbol->width;
    return out;
}
