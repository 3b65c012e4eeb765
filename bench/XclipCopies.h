#pragma once

// Copies made as another program makes them: xclip takes the clipboard and serves what it was given until
// the next copy. For the benches that drive the real program on a private X server.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <random>

namespace bench {

// Starts xclip in `environment` copying `input` (or, when `file` is given, the file) as `type`; the process
// serves the copy for as long as it runs. It stays in the foreground: one left serving in the background
// after its session would still own the clipboard at the next session's start, and that session would take
// its copy of the same text as a repeat of what it found there.
inline std::unique_ptr<QProcess> copyWithXclip(const QProcessEnvironment& environment, const QString& type,
                                               const QByteArray& input,
                                               const std::filesystem::path& file = {}) {
    auto xclip = std::make_unique<QProcess>();
    xclip->setProcessEnvironment(environment);
    // In the foreground it reports every request it serves; nobody reads that.
    xclip->setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{"-quiet", "-selection", "clipboard", "-t", type, "-i"};
    if (!file.empty()) arguments << QString::fromStdString(file.string());
    xclip->start("xclip", arguments);
    xclip->waitForStarted(5000);
    if (file.empty()) {
        // No event loop runs here: QProcess hands the input over only when asked to wait for it, and xclip
        // takes the clipboard only once its input has ended.
        xclip->write(input);
        while (xclip->bytesToWrite() > 0 && xclip->waitForBytesWritten(5000)) {
        }
        xclip->closeWriteChannel();
    }
    return xclip;
}

// A 1200x900 PNG of noise, which compresses badly, as a screenshot of a photo does.
inline QByteArray picturePng() {
    QImage picture(1200, 900, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(random() % 256, x % 256, y % 256);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

}  // namespace bench
