// HTML from another program's clipboard item, to the plain text stored for it.

#include "FuzzSupport.h"
#include "capture/HtmlPlainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Invalid bytes may pass through, but valid input (or UTF-16 made UTF-8) never comes out broken.
    quorvane::fuzz::requireReadableText(data, size, quorvane::htmlPlainText);
    return 0;
}
