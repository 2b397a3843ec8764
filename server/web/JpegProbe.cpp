#include "web/JpegProbe.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace cr {

namespace {
struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->Jump, 1);
}

void OnMessage(j_common_ptr) {} // warnings are counted (num_warnings), not printed
} // namespace

QSize JpegProbe::DecodedSize(const QByteArray &data)
{
    if (data.size() < 4)
        return {};
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnError;
    errors.Base.output_message = OnMessage;
    // Locals changed after setjmp must not be relied on after a longjmp: only "info" is.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_start_decompress(&info);
    std::vector<unsigned char> row(static_cast<std::size_t>(info.output_width) * info.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows, 1);
    const QSize size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    jpeg_finish_decompress(&info);
    // A warning (a cut-off file, corrupt data the decoder papered over) makes it unreadable too.
    const bool clean = errors.Base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean ? size : QSize();
}

} // namespace cr
