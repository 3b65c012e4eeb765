// A user rule's regular expression, typed by the user and run on any copied text under its work budget.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>

#include "FuzzSupport.h"
#include "classification/UserRegularExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvane;
    FuzzedDataProvider input(data, size);
    const std::string pattern = input.ConsumeRandomLengthString(256);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const auto expression = UserRegularExpression::compile(pattern);
    if (!expression) return 0;
    // One compiled expression serves every rule evaluation: a second run answers as the first, unless
    // either ran out of its time.
    using Outcome = UserRegularExpression::Outcome;
    const UserRegularExpression::Text head(text);
    const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(50); };
    const Outcome once = expression->find(head, deadline());
    const Outcome again = expression->find(head, deadline());
    if (once != Outcome::limitExceeded && again != Outcome::limitExceeded)
        fuzz::require(once == again, "the same expression answered differently");
    return 0;
}
