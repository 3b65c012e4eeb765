#pragma once

#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>

#include "base/Utf8.h"

namespace quorvane {

// UTF-8 to a QString keeping a leading byte-order mark, which QString::fromUtf8 drops: a copy that starts
// with one is kept and pasted as it was. Invalid bytes still become replacement characters.
inline QString byteExactUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The same text as byteExactUtf8 gives, as UTF-8. Valid bytes are taken as they are: going through UTF-16
// held four to six times a big copy's size at once.
inline std::string byteExactUtf8Text(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    return byteExactUtf8(bytes).toStdString();
}

// Latin-1 bytes as UTF-8, without a UTF-16 copy in between.
inline std::string latin1AsUtf8(std::string_view bytes) {
    std::size_t high = 0;
    for (const char c : bytes) high += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    std::string text;
    text.reserve(bytes.size() + high);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

}  // namespace quorvane
