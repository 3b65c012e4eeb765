// A PNG from the clipboard or the history, read scaled down a row at a time.

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "platform/linux/images/PngScaledDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange<int>(0, 64);
    const int height = input.ConsumeIntegralInRange<int>(0, 64);
    const auto bytes = input.ConsumeRemainingBytes<std::uint8_t>();
    const QImage image = PngScaledDecoder::decode(Data(bytes.begin(), bytes.end()), QSize(width, height));
    if (!image.isNull()) fuzz::require(image.size() == QSize(width, height), "decoded at another size");
    return 0;
}
