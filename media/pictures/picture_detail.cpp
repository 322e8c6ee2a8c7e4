/*
 * Measures in one pass over the pixels how much their brightness varies, as the mean of the
 * squares less the square of the mean.
 */
#include "media/pictures/picture_detail.h"

namespace tessel {

double lumaVariance(const GdkPixbuf* picture) {
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    // Red, green and blue are read from each pixel, so a picture without them counts as uniform.
    if (width <= 0 || height <= 0 || channels < 3) return 0;
    double sum = 0;
    double sumOfSquares = 0;
    for (int row = 0; row < height; ++row) {
        const guchar* pixel = pixels + static_cast<size_t>(row) * stride;
        for (int column = 0; column < width; ++column, pixel += channels) {
            const double luma = 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2];
            sum += luma;
            sumOfSquares += luma * luma;
        }
    }
    const double count = static_cast<double>(width) * height;
    const double mean = sum / count;
    // Half black and half white: 32512.5 - 127.5 * 127.5 = 16256.25.
    return sumOfSquares / count - mean * mean;
}

}  // namespace tessel
