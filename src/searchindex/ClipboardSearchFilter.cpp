#include "searchindex/ClipboardSearchFilter.h"

#include "searchindex/SearchValueHash.h"

std::size_t std::hash<quorvane::ClipboardSearchFilter>::operator()(
    const quorvane::ClipboardSearchFilter& filter) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(filter.kind));
    quorvane::search_hash::combine(seed, std::hash<std::string>{}(filter.value));
    quorvane::search_hash::combine(seed, std::hash<bool>{}(filter.isImplicit));
    quorvane::search_hash::combine(seed, std::hash<std::string>{}(filter.sourceToken));
    return seed;
}
