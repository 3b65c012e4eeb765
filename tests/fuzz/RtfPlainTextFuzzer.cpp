// RTF from another program's clipboard item, to the plain text stored for it.

#include "FuzzSupport.h"
#include "capture/RtfPlainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Escaped and code-page characters are written as UTF-8, so a valid document gives valid text.
    quorvane::fuzz::requireReadableText(data, size, quorvane::rtfPlainText);
    return 0;
}
