// A saved frame read back through cfitsio, for the programs that link it (the night scenario, the
// start-up and series benchmarks): the header cards a frame must carry, and its image to the last row.
#pragma once

#include <string>
#include <vector>

#ifndef LONGLONG_TYPE
#define LONGLONG_TYPE
#endif
#include <fitsio.h>

// How many of cards the file lacks, or -1 when cfitsio cannot open it or read its image's last row.
template <typename Cards>
int MissingFitsCards(const std::string& path, const Cards& cards)
{
    int status = 0;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.c_str(), READONLY, &status)) return -1;
    int missing = 0;
    for (const char* key : cards) {
        char card[FLEN_CARD] = {};
        int s = 0;
        if (fits_read_card(file, key, card, &s)) ++missing;
    }
    long axes[2] = {0, 0};
    fits_get_img_size(file, 2, axes, &status);
    std::vector<float> row(static_cast<size_t>(axes[0] > 0 ? axes[0] : 1));
    long first[2] = {1, axes[1] > 0 ? axes[1] : 1};
    if (!status && axes[0] > 0) fits_read_pix(file, TFLOAT, first, axes[0], nullptr, row.data(), nullptr, &status);
    fits_close_file(file, &status);
    return status || axes[0] <= 0 || axes[1] <= 0 ? -1 : missing;
}
