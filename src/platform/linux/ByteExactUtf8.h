#pragma once

#include <QString>
#include <QStringDecoder>
#include <string_view>

namespace quorvane {

// UTF-8 to a QString keeping a leading byte-order mark, which QString::fromUtf8 drops: a copy that starts
// with one is kept and pasted as it was. Invalid bytes still become replacement characters.
inline QString byteExactUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace quorvane
