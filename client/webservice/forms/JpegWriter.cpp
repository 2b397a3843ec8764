/*
 * Encodes a QImage to JPEG bytes in memory with libjpeg. Library errors are turned into an empty
 * result instead of leaving through libjpeg's default error exit.
 */
#include "webservice/forms/JpegWriter.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace cr {

namespace {
struct ErrorManager {
    // Must stay the first member: OnError casts the library's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->Jump, 1);
}
} // namespace

QByteArray JpegWriter::Encode(const QImage &Picture, int Quality)
{
    if (Picture.isNull())
        return {};
    const QImage rgb = Picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnError;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns nonzero when OnError jumps back. The compressor and any buffer that
    // jpeg_mem_dest allocated are then released.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    // Format_RGB888 scanlines are packed R, G, B bytes, matching three JCS_RGB components.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray out(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace cr
