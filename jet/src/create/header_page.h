#pragma once

// Page 0 of a new Jet 4 file and page 1 (the global page map).

#include "create/page_image.h"

namespace jet::create {

// Fills page 0: engine name and version, code page 1252, General sort
// order, creation date `created` (days since 1899-12-30), no password
// and no encryption; the header's obscured region is masked.
void writeHeaderPage(std::uint8_t *page, double created);

// Applies (or removes: the operation is its own inverse) the fixed RC4
// mask to the obscured region of a Jet 4 header page.
void maskHeader(std::uint8_t *page);

// Fills page 1 (already allocated as page number 1) with the global map of
// an image whose every page is in use: an inline bitmap marking only pages
// past the end of the file as free, or for files too large for it (about
// 130 MB) a reference map with every page in use. Call it last: it may add
// bitmap pages.
void writeGlobalMap(PageImage &image);

} // namespace jet::create
